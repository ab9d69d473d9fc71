#include "Box.h"
#include "FieldBox.h"
#include "PreviewCanvas.h"
#include "TextHelpers.h"
#include "PageTestSupport.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>

// The event page: the preview texts, the three lists and how a click on a box, a list choice and
// the chart controls edit the selected box.
namespace {

constexpr ColorRef blue = 0xFF0000;

// Strip 0: (E1, TIME, 1) and an empty box; strip 1: MAXIMUM CARS and ALL of side 1.
QByteArray EventTemplate(const QString& firstEvent = QStringLiteral("E1"))
{
    return TemplateText({{TBox(firstEvent, QStringLiteral("TIME"), QStringLiteral("1")), TBox({}, {}, {})},
        {TBox(QStringLiteral("MAXIMUM CARS"), {}, QStringLiteral("1")),
            TBox(QStringLiteral("ALL"), {}, QStringLiteral("1"))}});
}

Box& BoxAt(FieldSelectionDialog& page, int strip, int index)
{
    return *page.Model().preview.grid->strips.at(size_t(strip)).at(size_t(index));
}

QStringList Texts(const Box& box)
{
    return {box.event, box.information, box.side};
}

// A left click in the middle of that box, where the canvas shows it.
void ClickBox(FieldSelectionDialog& page, int strip, int index)
{
    page.canvas->ArrangeLayout();
    const PixRect r = BoxAt(page, strip, index).rect;
    QTest::mouseClick(page.canvas, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

// The event page of a sheet whose sample packet and single template are given.
struct EventPageFixture {
    EventPageFixture(const DataPacket& packet, const QByteArray& templateText)
        : wizard(packet)
    {
        folder.WriteTemplate(QStringLiteral("one.xml"), templateText);
    }
    bool Open() { return wizard.ToEventPage(); }
    FieldSelectionDialog& Page() { return wizard.Events(); }

    WizardFolder folder;
    WizardSheet wizard;
};

const QStringList informationEntries {QStringLiteral("Select Information"), QStringLiteral("AVERAGE"),
    QStringLiteral("TARGET %"), QStringLiteral("TIME"), QStringLiteral("TIME/AVERAGE")};

} // namespace

class tst_FieldSelectionDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void composePreviewText_data();
    void composePreviewText();
    void activationShowsPreviewTextsInBlue();
    void eventLists_data();
    void eventLists();
    void clickingABoxSetsTheLists();
    void sideWithoutTheEventEmptiesTheBox();
    void chartFlow_data();
    void chartFlow();
    void labelsFieldFollowsTheTemplatesCharts_data();
    void labelsFieldFollowsTheTemplatesCharts();
};

void tst_FieldSelectionDialog::initTestCase()
{
    GetAppSettings()->displays = {devices {}};
}

void tst_FieldSelectionDialog::composePreviewText_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("text");

    QTest::newRow("all three") << "E1"
                               << "TIME"
                               << "1"
                               << "E1 - TIME(1)";
    QTest::newRow("no event") << ""
                              << "TIME"
                              << "1"
                              << " - TIME";
    QTest::newRow("no information") << "E1"
                                    << ""
                                    << "1"
                                    << "E1(1)";
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "";
}

void tst_FieldSelectionDialog::composePreviewText()
{
    QFETCH(QString, event);
    QFETCH(QString, information);
    QFETCH(QString, side);
    QFETCH(QString, text);
    QCOMPARE(ComposePreviewText(event, information, side), text);
}

void tst_FieldSelectionDialog::activationShowsPreviewTextsInBlue()
{
    EventPageFixture fixture(TwoSidePacket(), EventTemplate());
    QVERIFY(fixture.Open());
    FieldSelectionDialog& page = fixture.Page();
    QCOMPARE(fixture.wizard.sheet.windowTitle(), QStringLiteral("Configuration Wizard v2.4 - Select Events"));
    QCOMPARE(page.WizardButtons(), WizardButtonFlags(WizardButton::Back | WizardButton::Finish));
    QVERIFY(fixture.wizard.Button(QWizard::FinishButton).isEnabled());
    for (QWidget* control : std::initializer_list<QWidget*> {page.eventCombo, page.informationCombo, page.sideCombo,
             page.showChartButton, page.barButton, page.lineButton, page.pieButton, page.labelsEdit})
        QVERIFY(!control->isEnabled());

    auto& first = dynamic_cast<FieldBox&>(BoxAt(page, 0, 0));
    QVERIFY(first.showValue);
    QCOMPARE(first.GetText(), QStringLiteral("E1 - TIME(1)"));
    QCOMPARE(first.valueColour, blue);
    QCOMPARE(dynamic_cast<FieldBox&>(BoxAt(page, 1, 1)).GetText(), QStringLiteral("ALL(1)"));

    // Grey under the boxes, the texts in blue.
    const QImage picture = page.canvas->grab().toImage();
    QCOMPARE(picture.pixelColor(1, 1), QColor(100, 100, 100));
    bool blueText = false;
    const QRect box = first.rect.ToQRect();
    for (int y = box.top(); y < box.top() + box.height() && !blueText; ++y)
        for (int x = box.left(); x < box.left() + box.width() && !blueText; ++x) {
            const QColor c = picture.pixelColor(x, y);
            blueText = c.blue() > 200 && c.red() < 60 && c.green() < 60;
        }
    QVERIFY(blueText);
}

void tst_FieldSelectionDialog::eventLists_data()
{
    QTest::addColumn<QString>("records");
    QTest::addColumn<bool>("showChart");
    QTest::addColumn<QStringList>("events");

    const QString header = QStringLiteral("1,Lunch,11:00 AM,2:00 PM\n");
    const QString twoEvents = EventRecordText("1", "E1") + EventRecordText("1", "E2");
    const QString counters = QStringLiteral("3,1,E1,8,3,120,2\n");
    QTest::newRow("side reports its counters")
        << header + counters + twoEvents << false
        << QStringList {"Select Event", "E1", "E2", "CARS IN LANE", "PULLOUTS", "TOTAL CARS", "ALL"};
    QTest::newRow("side without counters")
        << header + twoEvents << false << QStringList {"Select Event", "E1", "E2", "ALL"};
    QTest::newRow("Show Chart on") << header + counters + twoEvents << true << QStringList {"Select Event", "E1", "E2"};
    // An early repeat is listed once and keeps the later event in the list.
    QTest::newRow("repeated event") << header + EventRecordText("1", "E1") + EventRecordText("1", "E1")
            + EventRecordText("1", "E2")
                                    << false << QStringList {"Select Event", "E1", "E2", "ALL"};
}

void tst_FieldSelectionDialog::eventLists()
{
    QFETCH(QString, records);
    QFETCH(bool, showChart);
    QFETCH(QStringList, events);

    EventPageFixture fixture(PacketFromRecords(records + EventRecordText("2", "E1")), EventTemplate());
    QVERIFY(fixture.Open());
    FieldSelectionDialog& page = fixture.Page();
    QCOMPARE(Entries(*page.sideCombo), (QStringList {"1", "2"}));
    QCOMPARE(Entries(*page.informationCombo), informationEntries);
    if (!showChart)
        QCOMPARE(Entries(*page.eventCombo), events);

    // Clicking a box lists the events of its side again, Show Chart considered.
    ClickBox(page, 0, 0);
    QVERIFY(page.boxSelected);
    if (showChart) {
        page.showChartButton->click();
        QCOMPARE(BoxAt(page, 0, 0).chartType, QStringLiteral("bar"));
    }
    QCOMPARE(Entries(*page.eventCombo), events);
    QCOMPARE(page.eventCombo->currentText(), QStringLiteral("E1"));
}

void tst_FieldSelectionDialog::clickingABoxSetsTheLists()
{
    // Side 2 reports no counters; its ALL box is still offered ALL.
    EventPageFixture fixture(TwoSidePacket(), EventTemplate());
    QVERIFY(fixture.Open());
    FieldSelectionDialog& page = fixture.Page();

    ClickBox(page, 0, 0);
    QVERIFY(page.boxSelected);
    QCOMPARE(page.Model().preview.grid->selected, &BoxAt(page, 0, 0));
    QCOMPARE(page.sideCombo->currentText(), QStringLiteral("1"));
    QCOMPARE(page.eventCombo->currentText(), QStringLiteral("E1"));
    QCOMPARE(page.informationCombo->currentText(), QStringLiteral("TIME"));
    QVERIFY(page.eventCombo->isEnabled() && page.sideCombo->isEnabled() && page.informationCombo->isEnabled());
    QVERIFY(page.showChartButton->isEnabled() && !page.showChartButton->isChecked());
    QVERIFY(!page.barButton->isEnabled() && !page.labelsEdit->isEnabled());
    QCOMPARE(Texts(BoxAt(page, 0, 0)), (QStringList {"E1", "TIME", "1"}));
    // Lists changed by the program, not the user, leave the box alone.
    page.eventCombo->setCurrentIndex(0);
    page.informationCombo->setCurrentIndex(1);
    page.sideCombo->setCurrentIndex(1);
    page.showChartButton->setChecked(true);
    QCOMPARE(Texts(BoxAt(page, 0, 0)), (QStringList {"E1", "TIME", "1"}));
    QCOMPARE(BoxAt(page, 0, 0).chartType, QString());

    // ALL: selected, no information to choose.
    ClickBox(page, 1, 1);
    QCOMPARE(page.eventCombo->currentText(), QStringLiteral("ALL"));
    QCOMPARE(page.informationCombo->currentIndex(), 0);
    QVERIFY(!page.informationCombo->isEnabled());

    // No list offers MAXIMUM CARS: the box loses what it had.
    ClickBox(page, 1, 0);
    QCOMPARE(Texts(BoxAt(page, 1, 0)), (QStringList {"", "", ""}));
    QCOMPARE(page.eventCombo->currentIndex(), 0);
    QCOMPARE(dynamic_cast<FieldBox&>(BoxAt(page, 1, 0)).GetText(), QString());

    // An empty box stays empty until an event choice gives it the side the list shows; an
    // information choice completes it and its preview text.
    ClickBox(page, 0, 1);
    QCOMPARE(Texts(BoxAt(page, 0, 1)), (QStringList {"", "", ""}));
    QVERIFY(!page.informationCombo->isEnabled());
    QVERIFY(Choose(*page.eventCombo, QStringLiteral("E2")));
    QVERIFY(page.informationCombo->isEnabled());
    QVERIFY(Choose(*page.informationCombo, QStringLiteral("AVERAGE")));
    QCOMPARE(Texts(BoxAt(page, 0, 1)), (QStringList {"E2", "AVERAGE", "1"}));
    QCOMPARE(dynamic_cast<FieldBox&>(BoxAt(page, 0, 1)).GetText(), QStringLiteral("E2 - AVERAGE(1)"));
    // A counter takes the information away and locks its list.
    QVERIFY(Choose(*page.eventCombo, QStringLiteral("PULLOUTS")));
    QCOMPARE(Texts(BoxAt(page, 0, 1)), (QStringList {"PULLOUTS", "", "1"}));
    QVERIFY(!page.informationCombo->isEnabled());
    // The other boxes kept theirs.
    QCOMPARE(Texts(BoxAt(page, 0, 0)), (QStringList {"E1", "TIME", "1"}));
}

void tst_FieldSelectionDialog::sideWithoutTheEventEmptiesTheBox()
{
    EventPageFixture fixture(TwoSidePacket(), EventTemplate(QStringLiteral("E2")));
    QVERIFY(fixture.Open());
    FieldSelectionDialog& page = fixture.Page();
    ClickBox(page, 0, 0);
    QCOMPARE(page.eventCombo->currentText(), QStringLiteral("E2"));

    // Side 2 has no E2.
    QVERIFY(Choose(*page.sideCombo, QStringLiteral("2")));
    QCOMPARE(Texts(BoxAt(page, 0, 0)), (QStringList {"", "", ""}));
    QCOMPARE(page.sideCombo->currentText(), QStringLiteral("2"));
    QCOMPARE(Entries(*page.eventCombo), (QStringList {"Select Event", "E1", "ALL"}));
    QCOMPARE(page.eventCombo->currentIndex(), 0);
    QVERIFY(!page.informationCombo->isEnabled());
    QCOMPARE(dynamic_cast<FieldBox&>(BoxAt(page, 0, 0)).GetText(), QString());

    // The next event choice gives the box the side again.
    QVERIFY(Choose(*page.eventCombo, QStringLiteral("E1")));
    QCOMPARE(Texts(BoxAt(page, 0, 0)), (QStringList {"E1", "", "2"}));
    QVERIFY(page.informationCombo->isEnabled());
}

void tst_FieldSelectionDialog::chartFlow_data()
{
    QTest::addColumn<QString>("storedLabels");
    QTest::addColumn<QString>("labels");
    QTest::addColumn<int>("maxChartLabels");

    QTest::newRow("empty") << QString("") << QString("5") << 5;
    QTest::newRow("0") << QString("0") << QString("5") << 5;
    // With none stored the field starts at a usable count, which TARGET % keeps.
    QTest::newRow("none stored") << QString() << QString("12") << 12;
    QTest::newRow("7") << QString("7") << QString("7") << 7;
}

void tst_FieldSelectionDialog::chartFlow()
{
    QFETCH(QString, storedLabels);
    QFETCH(QString, labels);
    QFETCH(int, maxChartLabels);

    EventPageFixture fixture(TwoSidePacket(), EventTemplate());
    if (!storedLabels.isNull())
        fixture.folder.Set(QStringLiteral("TemplateSettings"), QStringLiteral("MaxChartLabels"), storedLabels);
    QVERIFY(fixture.Open());
    FieldSelectionDialog& page = fixture.Page();
    QCOMPARE(page.labelsEdit->text(), storedLabels.isNull() ? QStringLiteral("12") : storedLabels);
    ClickBox(page, 0, 0);

    // Show Chart: a bar chart, the labels free for TIME.
    page.showChartButton->click();
    QCOMPARE(BoxAt(page, 0, 0).chartType, QStringLiteral("bar"));
    QVERIFY(page.barButton->isChecked() && page.barButton->isEnabled() && page.pieButton->isEnabled());
    QVERIFY(page.labelsEdit->isEnabled());

    // TARGET % locks the labels field with a usable count.
    QVERIFY(Choose(*page.informationCombo, QStringLiteral("TARGET %")));
    QCOMPARE(BoxAt(page, 0, 0).information, QStringLiteral("TARGET %"));
    QCOMPARE(page.labelsEdit->text(), labels);
    QCOMPARE(page.Model().choices.maxChartLabels, maxChartLabels);
    QVERIFY(!page.labelsEdit->isEnabled());

    // Back to TIME, then pie forces and locks TARGET %.
    QVERIFY(Choose(*page.informationCombo, QStringLiteral("TIME")));
    QVERIFY(page.labelsEdit->isEnabled());
    page.pieButton->click();
    QCOMPARE(BoxAt(page, 0, 0).chartType, QStringLiteral("pie"));
    QCOMPARE(BoxAt(page, 0, 0).information, QStringLiteral("TARGET %"));
    QCOMPARE(page.informationCombo->currentText(), QStringLiteral("TARGET %"));
    QVERIFY(!page.informationCombo->isEnabled());
    QVERIFY(!page.labelsEdit->isEnabled());
    QCOMPARE(dynamic_cast<FieldBox&>(BoxAt(page, 0, 0)).GetText(), QStringLiteral("E1 - TARGET %(1)"));

    // Line unlocks the list and keeps its entry.
    page.lineButton->click();
    QCOMPARE(BoxAt(page, 0, 0).chartType, QStringLiteral("line"));
    QVERIFY(page.informationCombo->isEnabled());
    QCOMPARE(BoxAt(page, 0, 0).information, QStringLiteral("TARGET %"));
    QVERIFY(Choose(*page.informationCombo, QStringLiteral("AVERAGE")));
    QCOMPARE(BoxAt(page, 0, 0).information, QStringLiteral("AVERAGE"));
    QVERIFY(page.labelsEdit->isEnabled());

    // A new click on the box reads it back; clearing Show Chart takes the chart away.
    ClickBox(page, 0, 1);
    ClickBox(page, 0, 0);
    QVERIFY(page.showChartButton->isChecked() && page.lineButton->isChecked());
    QCOMPARE(page.informationCombo->currentText(), QStringLiteral("AVERAGE"));
    page.showChartButton->click();
    QCOMPARE(BoxAt(page, 0, 0).chartType, QString());
    QCOMPARE(BoxAt(page, 0, 0).information, QStringLiteral("AVERAGE"));
    QVERIFY(!page.barButton->isEnabled() && !page.labelsEdit->isEnabled());
}

void tst_FieldSelectionDialog::labelsFieldFollowsTheTemplatesCharts_data()
{
    QTest::addColumn<QString>("chartType");
    QTest::addColumn<QString>("storedLabels");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("labels");

    // Finish checks the count only for bar and line charts: then the field is there to see and
    // change before any box is clicked, and whichever box is.
    QTest::newRow("bar, none stored") << "bar" << QString() << true << "12";
    QTest::newRow("line, none stored") << "line" << QString() << true << "12";
    QTest::newRow("line, 7 stored") << "line" << QString("7") << true << "7";
    QTest::newRow("bar, 0 stored") << "bar" << QString("0") << true << "0";
    QTest::newRow("pie only") << "pie" << QString() << false << "12";
    QTest::newRow("no chart") << "" << QString("7") << false << "7";
}

void tst_FieldSelectionDialog::labelsFieldFollowsTheTemplatesCharts()
{
    QFETCH(QString, chartType);
    QFETCH(QString, storedLabels);
    QFETCH(bool, open);
    QFETCH(QString, labels);

    // Strip 0: a box of that chart type and a plain box; strip 1 as in the event template.
    TemplateBox chart = TBox(QStringLiteral("E1"), QStringLiteral("TIME"), QStringLiteral("1"));
    chart.boxType = chartType.isEmpty() ? QStringLiteral("fieldBox") : QStringLiteral("chartBox");
    chart.chartType = chartType;
    const QByteArray text
        = TemplateText({{chart, TBox(QStringLiteral("E2"), QStringLiteral("AVERAGE"), QStringLiteral("1"))},
            {TBox(QStringLiteral("MAXIMUM CARS"), {}, QStringLiteral("1")),
                TBox(QStringLiteral("ALL"), {}, QStringLiteral("1"))}});
    EventPageFixture fixture(TwoSidePacket(), text);
    if (!storedLabels.isNull())
        fixture.folder.Set(QStringLiteral("TemplateSettings"), QStringLiteral("MaxChartLabels"), storedLabels);
    QVERIFY(fixture.Open());
    FieldSelectionDialog& page = fixture.Page();
    QCOMPARE(page.labelsEdit->isEnabled(), open);
    QCOMPARE(page.labelsEdit->text(), labels);
    QVERIFY(!page.showChartButton->isEnabled());

    // A plain box selected, then a plain box made a pie chart and back: the field stays as open.
    ClickBox(page, 0, 1);
    QCOMPARE(page.labelsEdit->isEnabled(), open);
    page.showChartButton->click();
    page.pieButton->click();
    QCOMPARE(page.labelsEdit->isEnabled(), open);
    page.showChartButton->click();
    QCOMPARE(page.labelsEdit->isEnabled(), open);

    // After Back and Next the fresh boxes open it again.
    fixture.wizard.Button(QWizard::BackButton).click();
    QVERIFY(fixture.wizard.ToEventPage());
    QCOMPARE(page.labelsEdit->isEnabled(), open);
    QCOMPARE(page.labelsEdit->text(), labels);

    // The count typed there is the one Finish takes.
    page.labelsEdit->setText(QStringLiteral("9"));
    QVERIFY(page.ValidateChartLabels());
    QCOMPARE(page.Model().choices.maxChartLabels, open ? 9 : labels.toInt());
}

QTEST_MAIN(tst_FieldSelectionDialog)
#include "tst_FieldSelectionDialog.moc"
