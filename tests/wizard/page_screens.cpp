// Saves pictures of the template and the event page, in English and in Spanish, for a look at
// their layout:  wizard_page_screens <folder> <Spanish pack>
#include "PreviewCanvas.h"
#include "PageTestSupport.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QCheckBox>

namespace {

bool Save(QWidget& widget, const QString& path)
{
    widget.repaint();
    return widget.grab().save(path);
}

// Gives up at the first page that cannot be reached or picture that cannot be saved. The folder is
// declared before the sheet, so the sheet is destroyed while the fake boxes and the settings store
// are still in place.
bool Shoot(const QString& folder, const QString& language)
{
    WizardFolder program;
    // The boxes fill the page: 34 + 33 + 33 and 50 + 50 percent across, in two strips of 50
    // percent each.
    program.WriteTemplate(QStringLiteral("two-sides.xml"),
        TemplateText(
            {{TBox(QStringLiteral("Menu"), QStringLiteral("TIME"), QStringLiteral("Side1"), 34, 50),
                 TBox(QStringLiteral("Window"), QStringLiteral("AVERAGE"), QStringLiteral("Side1"), 33, 50,
                     QStringLiteral("right")),
                 TBox(QStringLiteral("TOTAL CARS"), {}, QStringLiteral("Side1"), 33, 50, QStringLiteral("right"))},
                {TBox(QStringLiteral("Total"), QStringLiteral("TIME/AVERAGE"), QStringLiteral("Side2"), 50, 50),
                    TBox(QStringLiteral("ALL"), {}, QStringLiteral("Side2"), 50, 50, QStringLiteral("right"))}}));
    program.WriteTemplate(QStringLiteral("one-side.xml"), TemplateText({{TBox({}, {}, {})}}));
    program.Set(
        QStringLiteral("TemplateSettings"), QStringLiteral("selectedTemplate"), QStringLiteral("two-sides.xml"));
    program.Set(QStringLiteral("TemplateSettings"), QStringLiteral("ShowDT"), QStringLiteral("1"));
    // Only Side1 has a counter record, and Side2 has no Window event, so the pictures show a full
    // and a sparse side together.
    const DataPacket packet = PacketFromRecords(QStringLiteral("1,Lunch,11:00 AM,2:00 PM\n3,Side1,Total,8,4,123,2\n")
        + EventRecordText("Side1", "Menu") + EventRecordText("Side1", "Window") + EventRecordText("Side1", "Total")
        + EventRecordText("Side2", "Menu") + EventRecordText("Side2", "Total"));

    WizardSheet wizard(packet);
    if (!wizard.ToTemplatePage())
        return false;
    if (!Save(wizard.sheet, folder + QStringLiteral("/template-page-") + language + QStringLiteral(".png")))
        return false;
    if (!wizard.ToEventPage())
        return false;
    FieldSelectionDialog& page = wizard.Events();
    page.canvas->ArrangeLayout();
    // The second box of the first strip, clicked in its middle: edges at 100 and 200 give 150. The
    // layout is arranged first because the rectangle is read from it.
    const PixRect r = page.Model().preview.grid->strips[0][1]->rect;
    QTest::mouseClick(page.canvas, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    page.showChartButton->click();
    return Save(wizard.sheet, folder + QStringLiteral("/event-page-") + language + QStringLiteral(".png"));
}

} // namespace

// Ends with 2 when an argument is missing, 1 when a picture or the language fails, and 0 once both
// pages are saved in both languages. English goes first, since the language chosen afterwards
// stays selected.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    GetAppSettings()->displays = {devices {}};
    GetAppSettings()->displays[0].attached = true;
    if (!Shoot(folder, QStringLiteral("en")))
        return 1;
    // The Spanish pack and Qt's own Spanish texts, as the tray's language choice loads them.
    ProgramFolder packFolder;
    QFile::copy(QString::fromLocal8Bit(argv[2]), packFolder.filePath(QStringLiteral("VIVERUD.rcc")));
    // The pack has to be in the program's folder before the list is built, because SelectLanguage
    // picks from that list by index.
    GetAppSettings()->BuildLanguageList();
    if (!GetAppSettings()->SelectLanguage(true, 2))
        return 1;
    return Shoot(folder, QStringLiteral("es")) ? 0 : 1;
}
