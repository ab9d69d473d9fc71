/*
 * Walks the wizard to its event page on a four-box template, edits boxes with simulated clicks and
 * keys, presses Finish and checks what became of the boxes. Each test builds its own fixture,
 * opens the page, changes boxes through the page's controls and then reads the result from the
 * page's model and from the warnings recorded by the folder's ui. Box addresses taken before
 * Finish serve as identity: an unchanged address means the box stayed, a new one that it was
 * replaced. Edits must come before Finish, and a box must be clicked before the chart controls or
 * lists can act on it.
 */
#include "ChartBox.h"
#include "ColumnBox.h"
#include "DisplayValues.h"
#include "FieldBox.h"
#include "PreviewCanvas.h"
#include "ResourceModule.h"
#include "TextHelpers.h"
#include "PageTestSupport.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScopeGuard>

// Finish on the event page: the label count, template and completeness checks in their order,
// and the boxes turned into chart and column boxes once all pass.
namespace {

// The red component sits in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
constexpr ColorRef red = 0x0000FF;
constexpr ColorRef blue = 0xFF0000;

// The tests compare these texts whole with the recorded warnings, so they must match the page's
// messages letter for letter.
const QString noLabels = QStringLiteral("Must define a valid number of labels for Chart.");
const QString noTemplate
    = QStringLiteral("No template selected or the selected template file is corrupt. Please choose another template.");
const QString incomplete
    = QStringLiteral("Please select side, event and information for each box and Lables for chart box. ");

// Strip 0: (E1, TIME, 1) and (E2, AVERAGE, 1) to the right; strip 1: ALL of side 2 and TOTAL CARS
// of side 1 under it.
QByteArray FinishTemplate()
{
    // Read strip by strip, the boxes are 0 = E1, 1 = E2, 2 = ALL and 3 = TOTAL CARS; the
    // conversion tests index by this order.
    return TemplateText({{TBox(QStringLiteral("E1"), QStringLiteral("TIME"), QStringLiteral("1"), 60, 50),
                             TBox(QStringLiteral("E2"), QStringLiteral("AVERAGE"), QStringLiteral("1"), 40, 50,
                                 QStringLiteral("right"))},
        {TBox(QStringLiteral("ALL"), {}, QStringLiteral("2"), 50, 50),
            TBox(QStringLiteral("TOTAL CARS"), {}, QStringLiteral("1"), 50, 25, QStringLiteral("bottom"))}});
}

// The grid keeps ownership, so the pointer is good only while the box stays in it. The grid must
// exist, and at() throws for a strip or index out of range.
Box* BoxAt(FieldSelectionDialog& page, int strip, int index)
{
    return page.Model().preview.grid->strips.at(size_t(strip)).at(size_t(index)).get();
}

void ClickBox(FieldSelectionDialog& page, int strip, int index)
{
    // The layout has to be current before rect is read, or the click could land on another box.
    page.canvas->ArrangeLayout();
    const PixRect r = BoxAt(page, strip, index)->rect;
    QTest::mouseClick(page.canvas, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

// Types the text over the labels field's contents, as the user does.
void TypeLabels(FieldSelectionDialog& page, const QString& text)
{
    // A failed check here returns from this helper only; the calling test runs on with the failure
    // recorded.
    QVERIFY(page.labelsEdit->isEnabled());
    // Without the selection and Delete, the typed keys would be added to the old text.
    page.labelsEdit->selectAll();
    QTest::keyClick(page.labelsEdit, Qt::Key_Delete);
    QTest::keyClicks(page.labelsEdit, text);
    // Shows that the field accepted every key, so inputs such as "abc" or "-3" really reach the
    // check in Finish.
    QCOMPARE(page.labelsEdit->text(), text);
}

// Flattens the grid in strip order into non-owning pointers. Two such lists are equal only if no
// box was replaced, added or moved.
std::vector<Box*> Boxes(FieldSelectionDialog& page)
{
    std::vector<Box*> boxes;
    for (const BoxGrid::Strip& strip : page.Model().preview.grid->strips)
        for (const std::unique_ptr<Box>& box : strip)
            boxes.push_back(box.get());
    return boxes;
}

struct FinishFixture {
    FinishFixture()
        : wizard(TwoSidePacket())
    {
        folder.WriteTemplate(QStringLiteral("one.xml"), FinishTemplate());
    }
    FieldSelectionDialog& Page() { return wizard.Events(); }
    // Presses Finish; true when the wizard ended with it.
    bool Finish()
    {
        // click() runs the handlers before it returns, so the result can be read at once. A
        // disabled button would ignore the click and also give false.
        wizard.Button(QWizard::FinishButton).click();
        return wizard.sheet.result() == QDialog::Accepted && !wizard.sheet.isVisible();
    }

    // Members are built in this order and destroyed in reverse, so the folder outlives the wizard.
    WizardFolder folder;
    WizardSheet wizard;
};

} // namespace

class tst_EventPageFinish : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void checks_data();
    void checks();
    void incompleteBoxesTurnRed();
    void failedCheckThenCorrectionConvertsOnce();
    void conversionKeepsPlaceSizeAndOrientation();
    void frenchAllLabelBecomesAColumnBox();
};

void tst_EventPageFinish::initTestCase()
{
    GetAppSettings()->displays = {devices {}};
}

void tst_EventPageFinish::checks_data()
{
    QTest::addColumn<QString>("chart"); // the chart type given to the first box, or none
    QTest::addColumn<QString>("labels"); // typed into the labels field unless null
    QTest::addColumn<bool>("incompleteBox");
    QTest::addColumn<bool>("dropGrid");
    QTest::addColumn<QString>("warning"); // empty when Finish passes
    // The count expected after Finish. The test presets 3, so 3 in a row means that Finish left
    // the count alone.
    QTest::addColumn<int>("maxChartLabels");

    QTest::newRow("bar, 0 labels") << "bar"
                                   << "0" << false << false << noLabels << 3;
    QTest::newRow("line, no number") << "line"
                                     << "abc" << false << false << noLabels << 3;
    QTest::newRow("bar, -3 labels") << "bar"
                                    << "-3" << false << false << noLabels << 3;
    // Leading digits are enough: "12abc" passes and counts as 12.
    QTest::newRow("bar, 12abc") << "bar"
                                << "12abc" << false << false << QString() << 12;
    // A number too large for int is not rejected but ends at the largest int, 2147483647.
    QTest::newRow("bar, beyond the int range") << "bar"
                                               << "99999999999" << false << false << QString() << 2147483647;
    // A null labels value leaves the field untouched. A pie chart alone neither raises the label
    // warning nor changes the count.
    QTest::newRow("pie only, 0 labels") << "pie" << QString() << false << false << QString() << 3;
    QTest::newRow("no chart, 0 labels") << "" << QString() << false << false << QString() << 3;
    QTest::newRow("no template") << "" << QString() << false << true << noTemplate << 3;
    // The label count is checked first, then the template, then the boxes.
    QTest::newRow("bar, 0 labels, incomplete box") << "bar"
                                                   << "0" << true << false << noLabels << 3;
    QTest::newRow("no template, incomplete box") << "" << QString() << true << true << noTemplate << 3;
    QTest::newRow("incomplete box") << "" << QString() << true << false << incomplete << 3;
}

void tst_EventPageFinish::checks()
{
    QFETCH(QString, chart);
    QFETCH(QString, labels);
    QFETCH(bool, incompleteBox);
    QFETCH(bool, dropGrid);
    QFETCH(QString, warning);
    QFETCH(int, maxChartLabels);

    FinishFixture fixture;
    // Stored before the page opens, because the labels field takes its starting text from this
    // setting.
    fixture.folder.Set(QStringLiteral("TemplateSettings"), QStringLiteral("MaxChartLabels"), QStringLiteral("0"));
    QVERIFY(fixture.wizard.ToEventPage());
    FieldSelectionDialog& page = fixture.Page();
    // Differs from the stored 0, so a count that Finish did not touch can be told from one read
    // from the field.
    page.Model().choices.maxChartLabels = 3;
    if (!chart.isEmpty()) {
        ClickBox(page, 0, 0);
        // Show Chart starts with a bar chart, so only line and pie need a further click.
        page.showChartButton->click();
        if (chart == u"line")
            page.lineButton->click();
        if (chart == u"pie")
            page.pieButton->click();
        QCOMPARE(BoxAt(page, 0, 0)->chartType, chart);
    }
    if (!labels.isNull())
        TypeLabels(page, labels);
    if (incompleteBox) {
        // Going back to the prompt entry takes the event from the second box and leaves it
        // incomplete.
        ClickBox(page, 0, 1);
        QVERIFY(Choose(*page.eventCombo, QStringLiteral("Select Event")));
    }
    // Comes after the clicks, since they need the grid; for the same reason the snapshot below
    // stays empty without one.
    if (dropGrid)
        page.Model().preview.grid.reset();
    const std::vector<Box*> before = dropGrid ? std::vector<Box*>() : Boxes(page);

    const bool finished = fixture.Finish();
    QCOMPARE(finished, warning.isEmpty());
    // Comparing the whole list proves that the first failing check ends Finish: two faults still
    // give one warning.
    QCOMPARE(fixture.folder.ui.warnings, warning.isEmpty() ? QStringList() : QStringList {warning});
    if (!warning.isEmpty()) {
        QCOMPARE(fixture.folder.ui.captions, QStringList {QStringLiteral("Zavora")});
        QCOMPARE(fixture.wizard.sheet.currentId(), int(ZAVOPropertySheet::eventPageId));
        // A failed check converts nothing, not even the boxes that were complete.
        if (!dropGrid)
            QCOMPARE(Boxes(page), before);
    }
    QCOMPARE(page.Model().choices.maxChartLabels, maxChartLabels);
}

void tst_EventPageFinish::incompleteBoxesTurnRed()
{
    FinishFixture fixture;
    QVERIFY(fixture.wizard.ToEventPage());
    FieldSelectionDialog& page = fixture.Page();
    // The second box loses its information, the ALL box its event.
    ClickBox(page, 0, 1);
    QVERIFY(Choose(*page.informationCombo, QStringLiteral("Select Information")));
    ClickBox(page, 1, 0);
    QVERIFY(Choose(*page.eventCombo, QStringLiteral("Select Event")));

    QVERIFY(!fixture.Finish());
    // Two boxes are incomplete, yet there is a single warning for both.
    QCOMPARE(fixture.folder.ui.warnings, QStringList {incomplete});
    auto colour
        = [&page](int strip, int index) { return dynamic_cast<FieldBox*>(BoxAt(page, strip, index))->valueColour; };
    QCOMPARE(colour(0, 0), blue);
    QCOMPARE(colour(0, 1), red);
    QCOMPARE(colour(1, 0), red);
    // TOTAL CARS has no information and still counts as complete, so it stays blue.
    QCOMPARE(colour(1, 1), blue);
    for (Box* box : Boxes(page))
        QVERIFY(dynamic_cast<FieldBox*>(box));
}

void tst_EventPageFinish::failedCheckThenCorrectionConvertsOnce()
{
    FinishFixture fixture;
    QVERIFY(fixture.wizard.ToEventPage());
    FieldSelectionDialog& page = fixture.Page();
    ClickBox(page, 0, 0);
    page.showChartButton->click();
    TypeLabels(page, QStringLiteral("0"));
    const std::vector<Box*> before = Boxes(page);

    QVERIFY(!fixture.Finish());
    QCOMPARE(fixture.folder.ui.warnings, QStringList {noLabels});
    QCOMPARE(Boxes(page), before);

    TypeLabels(page, QStringLiteral("7"));
    QVERIFY(fixture.Finish());
    // The list keeps the warning of the first attempt, so a size of 1 means the second added none.
    QCOMPARE(fixture.folder.ui.warnings.size(), 1);
    QCOMPARE(page.Model().choices.maxChartLabels, 7);
    // The chart and the ALL box were replaced, each by one box of its kind; the others stayed.
    const std::vector<Box*> after = Boxes(page);
    QCOMPARE(after.size(), before.size());
    // The old addresses are only compared, never followed, as the grid no longer holds those
    // boxes.
    QVERIFY(after[0] != before[0] && dynamic_cast<ChartBox*>(after[0]));
    QCOMPARE(after[1], before[1]);
    QVERIFY(after[2] != before[2] && dynamic_cast<ColumnBox*>(after[2]));
    QCOMPARE(after[3], before[3]);
    // The selected box was the one replaced by the chart, so the selection must not go on pointing
    // to it.
    QCOMPARE(page.Model().preview.grid->selected, nullptr);
}

void tst_EventPageFinish::conversionKeepsPlaceSizeAndOrientation()
{
    FinishFixture fixture;
    QVERIFY(fixture.wizard.ToEventPage());
    FieldSelectionDialog& page = fixture.Page();
    // A line chart of E2's AVERAGE on the box at the right.
    ClickBox(page, 0, 1);
    page.showChartButton->click();
    page.lineButton->click();
    TypeLabels(page, QStringLiteral("9"));
    // Holds copies of the values, because Finish replaces two of the boxes they are read from.
    struct Shape {
        float x, y, width, height, templateWidth, templateHeight;
        BoxOrientation orientation;
    };
    std::vector<Shape> shapes;
    for (Box* box : Boxes(page))
        shapes.push_back(
            {box->x, box->y, box->width, box->height, box->templateWidth, box->templateHeight, box->orientation});

    QVERIFY(fixture.Finish());
    const std::vector<Box*> boxes = Boxes(page);
    // In the flattened order: E1 stays a field, E2 becomes the chart, ALL the column box and TOTAL
    // CARS stays a field.
    const std::vector<BoxKind> kinds {BoxKind::Field, BoxKind::Chart, BoxKind::Column, BoxKind::Field};
    for (size_t i = 0; i < boxes.size(); ++i) {
        QCOMPARE(boxes[i]->kind, kinds[i]);
        QCOMPARE(boxes[i]->templateWidth, shapes[i].templateWidth);
        QCOMPARE(boxes[i]->templateHeight, shapes[i].templateHeight);
        QCOMPARE(boxes[i]->orientation, shapes[i].orientation);
        QCOMPARE(boxes[i]->width, shapes[i].width);
        QCOMPARE(boxes[i]->height, shapes[i].height);
    }
    auto* chart = dynamic_cast<ChartBox*>(boxes[1]);
    QVERIFY(chart);
    QCOMPARE(chart->x, shapes[1].x);
    QCOMPARE(chart->y, shapes[1].y);
    QCOMPARE((QStringList {chart->event, chart->information, chart->side, chart->GetChartType()}),
        (QStringList {"E2", "AVERAGE", "1", "line"}));
    // The 9 typed into the labels field is not copied to the chart, which starts at 1.
    QCOMPARE(chart->labelCount, 1);
    QVERIFY(chart->showCaption);
    QCOMPARE(chart->captionPosition, CaptionPosition::Bottom);
    // The size written is the template's 40 by 50, not the size laid out on the canvas.
    QCOMPARE(chart->ToXml(),
        QStringLiteral(
            "\n<box width=\"40.000000\" height=\"50.000000\" orientation=\"right\" box_type=\"chartBox\" "
            "chart_type=\"line\">\n<event>E2</event>\n<information>AVERAGE</information>\n<side>1</side>\n</box>"));
    auto* column = dynamic_cast<ColumnBox*>(boxes[2]);
    QVERIFY(column);
    QCOMPARE(column->side, QStringLiteral("2"));
    QVERIFY(column->rows.empty());
    QCOMPARE(column->ToXml(),
        QStringLiteral("\n<box width=\"50.000000\" height=\"50.000000\" orientation=\"none\" box_type=\"columnBox\">\n"
                       "<event>ALL</event>\n<information></information>\n<side>2</side>\n</box>"));

    // A column box without rows lays out and draws like any other.
    const PixRect area {0, 0, 800, 450};
    page.Model().preview.grid->LayoutAll(&area);
    QCOMPARE(column->footer.y, 4.0f);
    QImage image(800, 450, QImage::Format_RGB32);
    // Declared after the image so that it is destroyed first; a painter must not outlive the
    // device it paints on.
    QPainter painter(&image);
    page.Model().preview.grid->DrawAll(painter);
}

void tst_EventPageFinish::frenchAllLabelBecomesAColumnBox()
{
    std::unique_ptr<ResourceModule> french = ResourceModule::LoadPack(QStringLiteral(ZAVORA_FRENCH_PACK));
    QVERIFY(french);
    LanguageModule = french.get();
    // Runs on early returns too. Being declared after the module, it clears the global pointer
    // before the module is destroyed.
    const auto english = qScopeGuard([] { LanguageModule = nullptr; });
    const QString all = LabelFromKeyword(QStringLiteral("ALL"));
    QCOMPARE(all, QStringLiteral("TOUS"));

    FinishFixture fixture;
    QVERIFY(fixture.wizard.ToEventPage());
    FieldSelectionDialog& page = fixture.Page();
    // mid(1) skips the prompt entry at the top of the list.
    QCOMPARE(Entries(*page.informationCombo).mid(1), (QStringList {"MOYENNE", "OBJECTIF %", "TEMPS", "TEMPS/MOYENNE"}));
    // The template's ALL box shows its label; the second box is given it.
    ClickBox(page, 1, 0);
    QCOMPARE(page.eventCombo->currentText(), all);
    ClickBox(page, 0, 1);
    QVERIFY(Choose(*page.eventCombo, all));
    // The box holds the translated label TOUS, and choosing it has dropped the AVERAGE of the
    // template.
    QCOMPARE(BoxAt(page, 0, 1)->event, all);
    QCOMPARE(BoxAt(page, 0, 1)->information, QString());

    QVERIFY(fixture.Finish());
    auto* column = dynamic_cast<ColumnBox*>(BoxAt(page, 0, 1));
    QVERIFY(column);
    QCOMPARE(column->side, QStringLiteral("1"));
    // The label is turned back into its keyword, so the XML does not depend on the language.
    QVERIFY(column->ToXml().contains(QStringLiteral("<event>ALL</event>")));
    QVERIFY(dynamic_cast<ColumnBox*>(BoxAt(page, 1, 0)));
    QVERIFY(dynamic_cast<FieldBox*>(BoxAt(page, 0, 0)));
}

QTEST_MAIN(tst_EventPageFinish)
#include "tst_EventPageFinish.moc"
