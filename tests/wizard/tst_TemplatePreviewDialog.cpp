/*
 * Tests the wizard's template page by clicking its real widgets and comparing what the page shows,
 * what its model holds and which warnings were raised. The page cases make a WizardFolder for
 * templates and settings, then a WizardSheet fed with a packet, and walk it to the template page.
 * Several then leave the page and return, because activation is where the folder is listed, a
 * template loaded and the user's choices could be lost. The application settings are shared by the
 * whole run, so init() resets the display list before each case. The last case needs no wizard: it
 * loads a template from memory and checks ValidateBoxSelections directly.
 */
#include "FifoWatchdog.h"
#include "PreviewCanvas.h"
#include "TextHelpers.h"
#include "PageTestSupport.h"
#include "Pixels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>

// The template page: its lists, the preview of the chosen template with its placeholder
// columns, and the boxes cleared of what the sample packet lacks.
namespace {

// Group names handed to WizardFolder::Set ahead of the key and value, so the stored choices are in
// place before the page reads them.
const QString templateSettings = QStringLiteral("TemplateSettings");
const QString driveThruSettings = QStringLiteral("DriveThruSettings");

// One strip with two boxes. The first box's event is a parameter so that a case can tell which of
// two otherwise equal templates was loaded: templateChoiceSurvivesBackAndNext gives one of them E2
// and looks for it on the event page.
QByteArray SmallTemplate(const QString& event = QStringLiteral("E1"))
{
    return TemplateText({{TBox(event, QStringLiteral("TIME"), QStringLiteral("1"), 50, 100),
        TBox(QStringLiteral("TOTAL CARS"), QString(), QStringLiteral("1"), 50, 100, QStringLiteral("right"))}});
}

// The listing folder: two templates, one with the extension in capitals, a text file and a
// folder whose name ends in ".xml".
void FillListingFolder(const WizardFolder& folder)
{
    folder.WriteTemplate(QStringLiteral("small.xml"), SmallTemplate());
    // Written after small.xml although it is expected ahead of it, so the order big, small cannot
    // come from the order in which the files were made.
    folder.WriteTemplate(QStringLiteral("big.xml"), SmallTemplate());
    // This name must stay out of the list, which makes the extension match depend on case. It also
    // serves as a stored name that exists on disk and still cannot be selected.
    folder.WriteTemplate(QStringLiteral("UPPER.XML"), SmallTemplate());
    folder.WriteTemplate(QStringLiteral("a.txt"), SmallTemplate());
    QDir(folder.dir.path()).mkpath(QStringLiteral("templates/sub.xml"));
}

// Why the placeholder column's black outline is not whole in the canvas's picture, or empty when
// it is: each of its four edges, at its middle, inside the picture.
QString OutlineGaps(const QImage& picture, const DriveThruColumn& column)
{
    // The right and bottom values are read as the last pixels of the outline, not one past it.
    // With left 0 and right 99 the top and bottom edges are probed at x 49 and the right edge at x
    // 99, so a column reaching past the picture fails there.
    const PixRect r = column.background->rect;
    const int midX = (r.left + r.right) / 2;
    const int midY = (r.top + r.bottom) / 2;
    const struct {
        const char* edge;
        int x;
        int y;
    } points[] = {{"left", r.left, midY}, {"right", r.right, midY}, {"top", midX, r.top}, {"bottom", midX, r.bottom}};
    // All four edges are probed before returning, so one failure message names every gap with its
    // position and the colour found.
    QStringList gaps;
    for (const auto& point : points) {
        if (!pixels::near(picture, point.x, point.y, Qt::black, 0))
            gaps << QStringLiteral("%1 edge at %2,%3 is %4")
                        .arg(QString::fromLatin1(point.edge))
                        .arg(point.x)
                        .arg(point.y)
                        .arg(pixels::at(picture, point.x, point.y));
    }
    return gaps.join(QStringLiteral("; "));
}

// Away from the template page and back: by Back to the connection page and Next, or by Next to
// the event page and Back.
bool AwayAndBack(WizardSheet& wizard, const QString& route)
{
    // Any route other than "connection" goes by the event page; the data rows use "events" for it.
    if (route == u"connection")
        return wizard.BackAndNext();
    // Stopping here matters: Back pressed while still on the template page would lead to the
    // connection page, and the failure would show up as something else.
    if (!wizard.ToEventPage())
        return false;
    wizard.Button(QWizard::BackButton).click();
    return wizard.sheet.currentId() == ZAVOPropertySheet::templatePageId;
}

// The placeholder columns the preview shows, "left", "right", both or "none".
QString ShownColumns(const TemplatePreviewDialog& page)
{
    // Reads only the preview's flags. Its words match those of ColumnsAskedFor, so the two results
    // can be compared directly after any click.
    if (page.Preview().showLeftColumn && page.Preview().showRightColumn)
        return QStringLiteral("both");
    if (page.Preview().showLeftColumn)
        return QStringLiteral("left");
    return page.Preview().showRightColumn ? QStringLiteral("right") : QStringLiteral("none");
}

// The columns that the page's check box and side choice ask for.
QString ColumnsAskedFor(const TemplatePreviewDialog& page, int sides)
{
    // Works from the widgets alone, not from the model, so a preview that has drifted from its
    // check box is noticed. With the box ticked and side A on the right, one side gives "right",
    // while two sides give "both" whichever side is chosen.
    if (!page.showDriveThruCheck->isChecked())
        return QStringLiteral("none");
    if (sides > 1)
        return QStringLiteral("both");
    return page.sideARight->isChecked() ? QStringLiteral("right") : QStringLiteral("left");
}

// A packet of one or two sides, each with the event E1 only.
DataPacket LanesPacket(int sides)
{
    // The number of distinct sides in the packet is what decides between one placeholder column
    // and two. Only a value of 2 adds the second side; any other gives one.
    QString records = QStringLiteral("1,Lunch,11:00 AM,2:00 PM\n") + EventRecordText("1", "E1");
    if (sides == 2)
        records += EventRecordText("2", "E1");
    return PacketFromRecords(records);
}

// A display entry where only the attached flag is chosen. An entry carries no number here: its
// place in the list, counted from 1, is what the page shows and stores.
devices Device(bool attached)
{
    devices device;
    device.attached = attached;
    return device;
}

} // namespace

class tst_TemplatePreviewDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Qt Test pairs a slot ending in _data with the slot of the same name and runs that slot once
    // for each row added, so both names must change together.
    void listsTemplatesAndSelectsTheStoredOne_data();
    void listsTemplatesAndSelectsTheStoredOne();
    void noTemplateLeavesOnlyBack();
    void corruptTemplates();
    void fifoTemplate();
    void placeholderColumns_data();
    void placeholderColumns();
    void driveThruChoicesSurviveBackAndNext_data();
    void driveThruChoicesSurviveBackAndNext();
    void templateChoiceSurvivesBackAndNext_data();
    void templateChoiceSurvivesBackAndNext();
    void displayListHoldsAttachedDevices_data();
    void displayListHoldsAttachedDevices();
    void validateBoxSelections_data();
    void validateBoxSelections();
};

// Runs before every test function and again before every data row. displayListHoldsAttachedDevices
// replaces the shared display list with three entries, and without this reset they would carry
// over into the cases after it.
void tst_TemplatePreviewDialog::init()
{
    GetAppSettings()->displays = {Device(true)};
    GetAppSettings()->selectedDisplay = 1;
}

void tst_TemplatePreviewDialog::listsTemplatesAndSelectsTheStoredOne_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("selected");

    QTest::newRow("stored small") << QStringLiteral("small.xml") << QStringLiteral("small");
    QTest::newRow("stored big") << QStringLiteral("big.xml") << QStringLiteral("big");
    // A null string, which the test takes as "write no setting". The fallback in this and the
    // following rows is big, the first entry of the sorted list.
    QTest::newRow("nothing stored") << QString() << QStringLiteral("big");
    QTest::newRow("a missing name") << QStringLiteral("gone.xml") << QStringLiteral("big");
    QTest::newRow("a name not listed") << QStringLiteral("UPPER.XML") << QStringLiteral("big");
    // Too short to end in ".xml": no selection, and nothing is cut from it.
    QTest::newRow("ab") << QStringLiteral("ab") << QStringLiteral("big");
    // Nothing is left in front of the extension, so no entry can match and the first one is
    // selected.
    QTest::newRow("four characters") << QStringLiteral(".xml") << QStringLiteral("big");
}

void tst_TemplatePreviewDialog::listsTemplatesAndSelectsTheStoredOne()
{
    QFETCH(QString, stored);
    QFETCH(QString, selected);

    WizardFolder folder;
    FillListingFolder(folder);
    // Tests for null, not for empty: only the "nothing stored" row leaves the key out of the
    // settings altogether.
    if (!stored.isNull())
        folder.Set(templateSettings, QStringLiteral("selectedTemplate"), stored);
    WizardSheet wizard(TwoSidePacket());
    QVERIFY(wizard.ToTemplatePage());

    TemplatePreviewDialog& page = wizard.Templates();
    const QStringList listed {QStringLiteral("big"), QStringLiteral("small")};
    QCOMPARE(page.templateNames, listed);
    QCOMPARE(Entries(*page.templateCombo), listed);
    QCOMPARE(page.selectedName, selected);
    QCOMPARE(page.templateCombo->currentText(), selected);
    QVERIFY(page.Preview().grid);
    QVERIFY(folder.ui.warnings.isEmpty());
    QCOMPARE(page.WizardButtons(), WizardButtonFlags(WizardButton::Back | WizardButton::Next));
    QVERIFY(wizard.Button(QWizard::NextButton).isEnabled());

    // Every later activation keeps the one listing.
    QVERIFY(wizard.BackAndNext());
    QCOMPARE(Entries(*page.templateCombo), listed);
}

void tst_TemplatePreviewDialog::noTemplateLeavesOnlyBack()
{
    // No template is written yet, so the first activation finds nothing to list and must warn.
    WizardFolder folder;
    WizardSheet wizard(TwoSidePacket());
    QVERIFY(wizard.ToTemplatePage());

    TemplatePreviewDialog& page = wizard.Templates();
    QCOMPARE(folder.ui.warnings, QStringList {QStringLiteral("Could not find template files.")});
    QCOMPARE(folder.ui.captions, QStringList {QStringLiteral("Zavora")});
    QCOMPARE(page.WizardButtons(), WizardButtonFlags(WizardButton::Back));
    QVERIFY(!wizard.Button(QWizard::NextButton).isEnabled());
    QVERIFY(wizard.Button(QWizard::BackButton).isEnabled());

    // A template appears; the next activation lists it, once.
    folder.WriteTemplate(QStringLiteral("late.xml"), SmallTemplate());
    // This works with Next disabled because the page is left by Back, the one button still
    // enabled, and Next is then pressed on the connection page.
    QVERIFY(wizard.BackAndNext());
    // Still the single warning of the first activation: the second one found a template and had
    // nothing to report.
    QCOMPARE(folder.ui.warnings.size(), 1);
    QCOMPARE(Entries(*page.templateCombo), QStringList {QStringLiteral("late")});
    QCOMPARE(page.templateNames, QStringList {QStringLiteral("late")});
    QVERIFY(wizard.Button(QWizard::NextButton).isEnabled());
}

void tst_TemplatePreviewDialog::corruptTemplates()
{
    WizardFolder folder;
    const QString failed
        = QStringLiteral("Error loading template! Either the selected template is corrupt or no more exists.");
    // The text stops inside a tag, so it cannot be parsed as XML. The name sorts ahead of
    // good.xml, and with no stored selection the first entry is the one loaded, which makes the
    // page open on the broken template.
    folder.WriteTemplate(QStringLiteral("broken.xml"), QByteArray("<QETemplate><template strips=\"1\""));
    folder.WriteTemplate(QStringLiteral("good.xml"), SmallTemplate());
    WizardSheet wizard(TwoSidePacket());
    QVERIFY(wizard.ToTemplatePage());

    // The first listed template does not load: only Back.
    TemplatePreviewDialog& page = wizard.Templates();
    QCOMPARE(folder.ui.warnings, QStringList {failed});
    QCOMPARE(page.WizardButtons(), WizardButtonFlags(WizardButton::Back));
    // While this flag is false the next activation reads the folder again; the two comparisons
    // after it check that the repeat does not list a name twice.
    QVERIFY(!page.listFilled);

    // The next activation lists the folder again, each name once.
    QVERIFY(wizard.BackAndNext());
    const QStringList listed {QStringLiteral("broken"), QStringLiteral("good")};
    QCOMPARE(Entries(*page.templateCombo), listed);
    QCOMPARE(page.templateNames, listed);

    // Choosing the good one enables Next; going back to the broken one empties the preview.
    folder.WriteTemplate(QStringLiteral("broken.xml"), SmallTemplate());
    // The first entry is loadable now, so this activation succeeds and listFilled becomes true.
    QVERIFY(wizard.BackAndNext());
    QVERIFY(page.listFilled);
    QVERIFY(Choose(*page.templateCombo, QStringLiteral("good")));
    QVERIFY(page.Preview().grid);
    QVERIFY(wizard.Button(QWizard::NextButton).isEnabled());
    // The file is spoiled after it was listed and loaded once. The failure expected below
    // therefore shows that choosing an entry reads the file again instead of reusing what was
    // loaded earlier.
    folder.WriteTemplate(QStringLiteral("broken.xml"), QByteArray("not a template"));
    // The failed activations above have already left warnings, so only those added from here on
    // are compared.
    const qsizetype before = folder.ui.warnings.size();
    QVERIFY(Choose(*page.templateCombo, QStringLiteral("broken")));
    QCOMPARE(folder.ui.warnings.mid(before), QStringList {failed});
    // A failed load must leave no grid. Otherwise the boxes of "good" would stay in view under the
    // name "broken".
    QVERIFY(!page.Preview().grid);
    QCOMPARE(page.WizardButtons(), WizardButtonFlags(WizardButton::Back));
    QVERIFY(!wizard.Button(QWizard::NextButton).isEnabled());
    QVERIFY(Choose(*page.templateCombo, QStringLiteral("good")));
    QVERIFY(page.Preview().grid);
    QVERIFY(wizard.Button(QWizard::NextButton).isEnabled());
}

// A FIFO among the templates, stored as the selected one: the page does not wait for a writer,
// it reports the template as one that does not load, and a good one can still be chosen. The
// listing takes only files, but a link to a FIFO is listed.
void tst_TemplatePreviewDialog::fifoTemplate()
{
    WizardFolder folder;
    FifoWatchdog fifo(folder.dir.filePath(QStringLiteral("fifo")));
    QVERIFY(fifo.isValid());
    // The first argument is the target and the second the link to create. The FIFO itself stays
    // outside the templates folder, and only the link carries the .xml name.
    QVERIFY(QFile::link(folder.dir.filePath(QStringLiteral("fifo")), folder.TemplatePath(QStringLiteral("fifo.xml"))));
    folder.WriteTemplate(QStringLiteral("good.xml"), SmallTemplate());
    folder.Set(templateSettings, QStringLiteral("selectedTemplate"), QStringLiteral("fifo.xml"));
    WizardSheet wizard(TwoSidePacket());
    // The watchdog's result only tells whether the call came back without being unblocked, so
    // whether the page was reached is carried out of the lambda separately.
    bool reached = false;
    QVERIFY2(fifo.ReturnsUnblocked([&] { reached = wizard.ToTemplatePage(); }),
        "the template page waited for a writer to the FIFO");
    QVERIFY(reached);
    TemplatePreviewDialog& page = wizard.Templates();
    QCOMPARE(folder.ui.warnings,
        QStringList {
            QStringLiteral("Error loading template! Either the selected template is corrupt or no more exists.")});
    QVERIFY(!page.Preview().grid);
    QCOMPARE(page.WizardButtons(), WizardButtonFlags(WizardButton::Back));

    // The failed load left only Back enabled; coming round again must still offer the good
    // template in the list.
    QVERIFY(wizard.BackAndNext());
    QVERIFY(Choose(*page.templateCombo, QStringLiteral("good")));
    QVERIFY(page.Preview().grid);
    QVERIFY(wizard.Button(QWizard::NextButton).isEnabled());
}

void tst_TemplatePreviewDialog::placeholderColumns_data()
{
    QTest::addColumn<int>("sides");
    QTest::addColumn<QString>("sideAOnLeft");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("right");
    // True where a single column is shown, since only then does the side choice move it. With two
    // sides both columns are up and the choice changes only the model.
    QTest::addColumn<bool>("movesOnSideChoice");

    QTest::newRow("one side, A left") << 1 << QStringLiteral("true") << true << false << true;
    QTest::newRow("one side, A right") << 1 << QStringLiteral("false") << false << true << true;
    // Only the exact text "false" puts side A on the right; any other spelling counts as left.
    QTest::newRow("one side, other capitals mean left") << 1 << QStringLiteral("False") << true << false << true;
    QTest::newRow("two sides, A left") << 2 << QStringLiteral("true") << true << true << false;
    QTest::newRow("two sides, A right") << 2 << QStringLiteral("false") << true << true << false;
}

void tst_TemplatePreviewDialog::placeholderColumns()
{
    QFETCH(int, sides);
    QFETCH(QString, sideAOnLeft);
    QFETCH(bool, left);
    QFETCH(bool, right);
    QFETCH(bool, movesOnSideChoice);

    WizardFolder folder;
    folder.WriteTemplate(QStringLiteral("one.xml"), SmallTemplate());
    // Starts with the columns hidden, so the first click on the check box below is the one that
    // shows them.
    folder.Set(templateSettings, QStringLiteral("ShowDT"), QStringLiteral("0"));
    folder.Set(driveThruSettings, QStringLiteral("ShowSideAOnLeft"), sideAOnLeft);
    WizardSheet wizard(LanesPacket(sides));
    QVERIFY(wizard.ToTemplatePage());
    TemplatePreviewDialog& page = wizard.Templates();
    // The same exact comparison that the "False" row relies on, so that row expects side A on the
    // left.
    const bool aRight = sideAOnLeft == u"false";
    QCOMPARE(page.sideARight->isChecked(), aRight);
    QCOMPARE(page.sideALeft->isChecked(), !aRight);
    QVERIFY(!page.Preview().showLeftColumn && !page.Preview().showRightColumn);

    page.showDriveThruCheck->click();
    QVERIFY(page.Model().choices.showDriveThru);
    QCOMPARE(page.Preview().showLeftColumn, left);
    QCOMPARE(page.Preview().showRightColumn, right);
    QVERIFY(!page.Preview().showHeader);
    if (left)
        QVERIFY(page.Preview().leftColumn->placeholder);
    if (right)
        QVERIFY(page.Preview().rightColumn->placeholder);
    // The grid leaves room for the columns shown.
    QCOMPARE(page.Preview().gridArea.left > page.previewRect.left, left);
    QCOMPARE(page.Preview().gridArea.right < page.previewRect.right, right);
    // Each placeholder is drawn whole, its edges on the canvas's border included.
    const QImage picture = page.canvas->grab().toImage();
    // A column that is not shown is passed as null and skipped, because its outline is not in the
    // picture.
    for (const DriveThruColumn* column :
        {left ? page.Preview().leftColumn.get() : nullptr, right ? page.Preview().rightColumn.get() : nullptr}) {
        if (column) {
            const QString gaps = OutlineGaps(picture, *column);
            QVERIFY2(gaps.isEmpty(), qPrintable(gaps));
        }
    }

    // The other side choice moves a single column to the other edge; two stay.
    (aRight ? page.sideALeft : page.sideARight)->click();
    QCOMPARE(page.Model().choices.sideA, aRight ? SideAPlace::Left : SideAPlace::Right);
    // For one side with A on the left, left goes from true to false and right from false to true.
    // For two sides both stay true.
    QCOMPARE(page.Preview().showLeftColumn, movesOnSideChoice ? !left : left);
    QCOMPARE(page.Preview().showRightColumn, movesOnSideChoice ? !right : right);

    // Hiding takes both away.
    page.showDriveThruCheck->click();
    QVERIFY(!page.Model().choices.showDriveThru);
    QVERIFY(!page.Preview().showLeftColumn && !page.Preview().showRightColumn);
}

void tst_TemplatePreviewDialog::driveThruChoicesSurviveBackAndNext_data()
{
    QTest::addColumn<int>("sides");
    QTest::addColumn<QString>("storedShowDT");
    QTest::addColumn<QString>("route");

    // Two routes with four combinations each give eight rows. "Ticked" and "unticked" name what
    // the user's click leaves behind, the opposite of the stored value.
    for (const char* route : {"connection", "events"}) {
        const QString way = QString::fromLatin1(route);
        QTest::addRow("one side, stored on, unticked, via %s", route) << 1 << QStringLiteral("1") << way;
        QTest::addRow("one side, stored off, ticked, via %s", route) << 1 << QStringLiteral("0") << way;
        QTest::addRow("two sides, stored on, unticked, via %s", route) << 2 << QStringLiteral("1") << way;
        QTest::addRow("two sides, stored off, ticked, via %s", route) << 2 << QStringLiteral("0") << way;
    }
}

void tst_TemplatePreviewDialog::driveThruChoicesSurviveBackAndNext()
{
    QFETCH(int, sides);
    QFETCH(QString, storedShowDT);
    QFETCH(QString, route);

    WizardFolder folder;
    folder.WriteTemplate(QStringLiteral("one.xml"), SmallTemplate());
    folder.Set(templateSettings, QStringLiteral("ShowDT"), storedShowDT);
    folder.Set(driveThruSettings, QStringLiteral("ShowSideAOnLeft"), QStringLiteral("true"));
    // Stored as 0 and side A as left, so each choice the user makes below differs from the
    // settings. A page that read them again on return would be caught.
    folder.Set(driveThruSettings, QStringLiteral("ShowTimeInSeconds"), QStringLiteral("0"));
    WizardSheet wizard(LanesPacket(sides));
    QVERIFY(wizard.ToTemplatePage());
    TemplatePreviewDialog& page = wizard.Templates();
    const bool stored = storedShowDT == u"1";
    QCOMPARE(page.showDriveThruCheck->isChecked(), stored);

    // The user turns the columns the other way, puts side A on the right and counts in seconds.
    page.showDriveThruCheck->click();
    page.sideARight->click();
    // Button 1 of the group is the seconds choice, which the model reports as TimeFormat::Seconds
    // at the end.
    page.timeFormatGroup->button(1)->click();
    // Checked before leaving as well, so that a mismatch after the return can be put down to the
    // round trip.
    QCOMPARE(ShownColumns(page), ColumnsAskedFor(page, sides));

    QVERIFY(AwayAndBack(wizard, route));
    QCOMPARE(page.showDriveThruCheck->isChecked(), !stored);
    QVERIFY(page.sideARight->isChecked());
    QVERIFY(page.timeFormatGroup->button(1)->isChecked());
    QCOMPARE(ShownColumns(page), ColumnsAskedFor(page, sides));

    // Each click on the check box after coming back does what its tick says.
    for (int click = 0; click < 3; ++click) {
        // The count is odd on purpose. Stored on, the first click above turned the columns off,
        // and these three turn them on, off and on again, which ends at the stored value that the
        // model is compared with below.
        page.showDriveThruCheck->click();
        QCOMPARE(ShownColumns(page), ColumnsAskedFor(page, sides));
    }
    // Side A goes back to the left, so the model's value at the end must come from this last click
    // and not from the earlier one to the right.
    page.sideALeft->click();
    QCOMPARE(ShownColumns(page), ColumnsAskedFor(page, sides));

    // What the runner stores is what the page shows.
    QVERIFY(wizard.ToEventPage());
    // Checked only after the page has been left for the event page, with the widgets and the model
    // compared against each other and then against the expected values.
    QCOMPARE(page.Model().choices.showDriveThru, page.showDriveThruCheck->isChecked());
    QCOMPARE(page.Model().choices.showDriveThru, stored);
    QCOMPARE(page.Model().choices.sideA, SideAPlace::Left);
    QCOMPARE(page.Model().choices.timeFormat, TimeFormat::Seconds);
}

void tst_TemplatePreviewDialog::templateChoiceSurvivesBackAndNext_data()
{
    QTest::addColumn<QString>("route");

    QTest::newRow("via the connection page") << QStringLiteral("connection");
    QTest::newRow("via the event page") << QStringLiteral("events");
}

void tst_TemplatePreviewDialog::templateChoiceSurvivesBackAndNext()
{
    QFETCH(QString, route);

    WizardFolder folder;
    folder.WriteTemplate(QStringLiteral("broken.xml"), QByteArray("<QETemplate><template strips=\"1\""));
    folder.WriteTemplate(QStringLiteral("good.xml"), SmallTemplate());
    // Carries E2 where good.xml has E1, so the event in the first box shows which template reached
    // the event page.
    folder.WriteTemplate(QStringLiteral("other.xml"), SmallTemplate(QStringLiteral("E2")));
    folder.Set(templateSettings, QStringLiteral("selectedTemplate"), QStringLiteral("broken.xml"));
    WizardSheet wizard(TwoSidePacket());
    QVERIFY(wizard.ToTemplatePage());
    TemplatePreviewDialog& page = wizard.Templates();
    // The one warning comes from loading the stored, broken template. The count must still be 1
    // after each round trip, which proves that the page does not go back to the stored name.
    QCOMPARE(folder.ui.warnings.size(), 1);
    QCOMPARE(page.templateCombo->currentText(), QStringLiteral("broken"));

    // The stored template is corrupt; the user picks a good one, and it stays picked.
    QVERIFY(Choose(*page.templateCombo, QStringLiteral("good")));
    QVERIFY(page.Preview().grid);
    QVERIFY(AwayAndBack(wizard, route));
    QCOMPARE(page.templateCombo->currentText(), QStringLiteral("good"));
    QCOMPARE(page.selectedName, QStringLiteral("good"));
    QVERIFY(page.Preview().grid);
    QCOMPARE(folder.ui.warnings.size(), 1);
    QVERIFY(wizard.Button(QWizard::NextButton).isEnabled());
    // Coming back by either route must not append the names a second time.
    QCOMPARE(Entries(*page.templateCombo),
        (QStringList {QStringLiteral("broken"), QStringLiteral("good"), QStringLiteral("other")}));

    // A later pick stays too, and its boxes are the ones the event page gets.
    QVERIFY(Choose(*page.templateCombo, QStringLiteral("other")));
    QVERIFY(AwayAndBack(wizard, route));
    QCOMPARE(page.templateCombo->currentText(), QStringLiteral("other"));
    QCOMPARE(folder.ui.warnings.size(), 1);
    QVERIFY(wizard.ToEventPage());
    // E2 occurs only in other.xml, so the boxes belong to the later pick and not merely its name
    // in the list.
    QCOMPARE(page.Preview().grid->strips.at(0).at(0)->event, QStringLiteral("E2"));
}

void tst_TemplatePreviewDialog::displayListHoldsAttachedDevices_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("selectedDisplay");

    QTest::newRow("the first") << 1 << QStringLiteral("Display 1") << 1;
    // The number counts detached displays too, so 2 means the second entry. That one is not
    // offered, and the first listed display is taken instead.
    QTest::newRow("the detached second") << 2 << QStringLiteral("Display 1") << 1;
    QTest::newRow("the third") << 3 << QStringLiteral("Display 3") << 3;
    QTest::newRow("past the list") << 4 << QStringLiteral("Display 1") << 1;
    QTest::newRow("below 0") << -1 << QStringLiteral("Display 1") << 1;
}

void tst_TemplatePreviewDialog::displayListHoldsAttachedDevices()
{
    QFETCH(int, stored);
    QFETCH(QString, current);
    QFETCH(int, selectedDisplay);

    WizardFolder folder;
    folder.WriteTemplate(QStringLiteral("one.xml"), SmallTemplate());
    // Replaces the single display from init(). It must come before the sheet is walked to the
    // page, where the list is filled.
    GetAppSettings()->displays = {Device(true), Device(false), Device(true)};
    GetAppSettings()->selectedDisplay = stored;
    WizardSheet wizard(TwoSidePacket());
    QVERIFY(wizard.ToTemplatePage());

    TemplatePreviewDialog& page = wizard.Templates();
    QCOMPARE(Entries(*page.displayCombo), (QStringList {QStringLiteral("Display 1"), QStringLiteral("Display 3")}));
    // The item data holds the display's own number, because a detached entry makes the position in
    // the list differ from it: position 1 holds display 3.
    QCOMPARE(page.displayCombo->itemData(0).toInt(), 1);
    QCOMPARE(page.displayCombo->itemData(1).toInt(), 3);
    QCOMPARE(page.displayCombo->currentText(), current);

    // Leaving the page takes the choice.
    QVERIFY(wizard.ToEventPage());
    QCOMPARE(page.Model().choices.selectedDisplay, selectedDisplay);
}

void tst_TemplatePreviewDialog::validateBoxSelections_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QStringList>("box");
    QTest::addColumn<QStringList>("kept");

    // The three texts are event, information and side, in the order in which the test reads them
    // back from the box.
    auto row = [](const char* event, const char* information, const char* side) {
        return QStringList {QString::fromUtf8(event), QString::fromUtf8(information), QString::fromUtf8(side)};
    };
    QTest::newRow("complete") << true << row("E1", "TIME", "2") << row("E1", "TIME", "2");
    // E9 is reported for side 9 alone, so it is not among the events of side 1, which decide.
    // Losing the event clears the information and the side with it.
    QTest::newRow("event of the second side only") << true << row("E9", "TIME", "1") << row("", "", "");
    // The packet's event records are for sides 1, 2 and 9. Only the side is cleared here, as an
    // unknown side or information leaves the other two values in place.
    QTest::newRow("unknown side") << true << row("E2", "AVERAGE", "3") << row("E2", "AVERAGE", "");
    QTest::newRow("unknown information") << true << row("E2", "SPEED", "1") << row("E2", "", "1");
    // Labels are compared with their case, so "e1" is not E1 and the whole box is cleared.
    QTest::newRow("label case differs") << true << row("e1", "time", "1") << row("", "", "");
    QTest::newRow("counter, side reported") << true << row("CARS IN LANE", "", "1") << row("CARS IN LANE", "", "1");
    QTest::newRow("counter, side not reported") << false << row("CARS IN LANE", "", "1") << row("", "", "");
    QTest::newRow("ALL, side not reported") << false << row("ALL", "TIME", "1") << row("", "", "");
    QTest::newRow("MAXIMUM CARS, side reported")
        << true << row("MAXIMUM CARS", "", "2") << row("MAXIMUM CARS", "", "2");
    // Without an event the other two values mean nothing, so they are cleared even though each
    // would be valid with E1.
    QTest::newRow("information without an event") << true << row("", "TIME", "1") << row("", "", "");
}

void tst_TemplatePreviewDialog::validateBoxSelections()
{
    QFETCH(bool, present);
    QFETCH(QStringList, box);
    QFETCH(QStringList, kept);

    // The first side in name order decides the events; side 9 has E9 only.
    QString records = QStringLiteral("1,Lunch,11:00 AM,2:00 PM\n") + EventRecordText("1", "E1")
        + EventRecordText("1", "E2") + EventRecordText("2", "E1") + EventRecordText("9", "E9");
    // This record is all that differs between rows with present true and false. The same CARS IN
    // LANE box on side 1 is kept with it and cleared without it.
    if (present)
        records += QStringLiteral("3,1,E1,8,3,120,2\n");
    const DataPacket packet = PacketFromRecords(records);

    // The layout is loaded straight from memory, which allows odd box values to be checked without
    // a template file or a page.
    ScreenLayout layout;
    QVERIFY(LoadTemplateFromMemory(1, layout,
        TemplateText(
            {{TBox(box[0], box[1], box[2]), TBox(QStringLiteral("E1"), QStringLiteral("TIME"), QStringLiteral("1"))}}),
        true, 0, 1));
    ValidateBoxSelections(layout, packet);
    const Box& checked = *layout.grid->strips[0][0];
    QCOMPARE((QStringList {checked.event, checked.information, checked.side}), kept);
    // The second box is complete and valid in every row. It must come through unchanged, which
    // shows that clearing one box does not touch its neighbour.
    const Box& other = *layout.grid->strips[0][1];
    QCOMPARE((QStringList {other.event, other.information, other.side}),
        (QStringList {QStringLiteral("E1"), QStringLiteral("TIME"), QStringLiteral("1")}));
}

// Supplies main() with the QApplication that the wizard's widgets need and runs the slots. The moc
// file is included after it because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(tst_TemplatePreviewDialog)
#include "tst_TemplatePreviewDialog.moc"
