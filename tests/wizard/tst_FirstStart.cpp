#include "AppSettings.h"
#include "CLanguageDlg.h"
#include "CMainFrame.h"
#include "CQELApp.h"
#include "CQELView.h"
#include "ChartBox.h"
#include "ColumnBox.h"
#include "FieldBox.h"
#include "PageTestSupport.h"
#include "PreviewCanvas.h"
#include "ProgramFolder.h"
#include "ProgramPaths.h"
#include "SystemManager.h"
#include "TestFiles.h"
#include "TimerSimulator.h"
#include "WizardTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

// A first start without a settings file, the user's part played through the real buttons of the
// language dialog and of every wizard page: the simulated timer's two lanes are tested, a
// template is chosen, boxes are given other events, a side and a chart, and Finish writes the
// template that the display then fills with live data.
namespace {

using namespace std::chrono_literals;

// What the user does on the template and event pages.
struct Walk {
    QString templateName = QStringLiteral("two-lanes");
    // Gives boxes other events, a side and a chart; otherwise Finish is pressed with no box clicked.
    bool editBoxes = true;
};

// Plays the user at whichever dialog is modal, one step per turn of the event loop. A step that
// waits inside the dialog (the connection test) is not entered twice.
class User : public QObject {
public:
    explicit User(int timerPort, const Walk& walk = Walk())
        : port(timerPort)
        , walk(walk)
    {
        connect(&turns, &QTimer::timeout, this, &User::Turn);
        turns.start(20);
        connect(&messages, &QTimer::timeout, this, &User::CloseMessage);
        messages.start(20);
        clock.start();
    }

    QStringList done;
    QString failure;
    // The labels field as the event page showed it before Finish: enabled or not, and its text.
    std::optional<std::pair<bool, QString>> labelsSeen;

private:
    // A page's warning opens inside the step that pressed the button, where that step's timer does
    // not fire again: another one reads it and closes it.
    void CloseMessage()
    {
        if (auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            failure = QStringLiteral("message: ") + message->text();
            message->reject();
        }
    }

    void Turn()
    {
        if (acting)
            return;
        acting = true;
        const auto idle = qScopeGuard([this] { acting = false; });
        QWidget* modal = QApplication::activeModalWidget();
        if (clock.elapsed() > 90000) {
            // Something kept the wizard open: give up, so that the start-up ends and the test fails.
            failure = QStringLiteral("gave up after: ") + done.join(u',');
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        if (auto* language = qobject_cast<CLanguageDlg*>(modal)) {
            language->englishRadio->click();
            language->okButton->click();
            done << QStringLiteral("language");
            return;
        }
        auto* sheet = qobject_cast<ZAVOPropertySheet*>(modal);
        if (!sheet || sheet->IsBusy())
            return;
        if (sheet->currentId() == ZAVOPropertySheet::connectionPageId)
            Connection(*sheet);
        else if (sheet->currentId() == ZAVOPropertySheet::templatePageId)
            Template(*sheet);
        else if (sheet->currentId() == ZAVOPropertySheet::eventPageId)
            Events(*sheet);
    }

    void Connection(ZAVOPropertySheet& sheet)
    {
        CommunicationSettingsDialog& page = *sheet.ConnectionPage();
        if (!done.contains(QStringLiteral("tested"))) {
            page.timerRadio->click();
            Type(*page.addressEdit, QStringLiteral("127.0.0.1"));
            Type(*page.portEdit, QString::number(port));
            page.validateButton->click();
            done << QStringLiteral("tested");
        }
        if (!page.validated) {
            failure = QStringLiteral("connection test: ") + page.statusLabel->text();
            sheet.reject();
            return;
        }
        sheet.button(QWizard::NextButton)->click();
    }

    void Template(ZAVOPropertySheet& sheet)
    {
        TemplatePreviewDialog& page = *sheet.TemplatePage();
        if (!Choose(*page.templateCombo, walk.templateName)) {
            failure = QStringLiteral("template list: ") + Entries(*page.templateCombo).join(u',');
            sheet.reject();
            return;
        }
        if (!page.showDriveThruCheck->isChecked())
            page.showDriveThruCheck->click();
        done << QStringLiteral("template");
        sheet.button(QWizard::NextButton)->click();
    }

    void Events(ZAVOPropertySheet& sheet)
    {
        FieldSelectionDialog& page = *sheet.EventPage();
        if (!walk.editBoxes) {
            labelsSeen.emplace(page.labelsEdit->isEnabled(), page.labelsEdit->text());
            done << QStringLiteral("events");
            sheet.button(QWizard::FinishButton)->click();
            if (sheet.isVisible()) {
                failure = QStringLiteral("Finish refused; ") + failure;
                sheet.reject();
            }
            return;
        }
        // Lane 1's time box shows lane 2, the second box becomes a bar chart of lane 2's average,
        // and the cars counter becomes the pull-outs.
        Click(page, 0, 0);
        const bool assigned = Choose(*page.sideCombo, QStringLiteral("Side2"));
        Click(page, 0, 1);
        page.showChartButton->click();
        Type(*page.labelsEdit, QStringLiteral("6"));
        Click(page, 0, 2);
        if (!assigned || !Choose(*page.eventCombo, QStringLiteral("PULLOUTS"))) {
            failure = QStringLiteral("event lists: ") + Entries(*page.sideCombo).join(u',') + u'/'
                + Entries(*page.eventCombo).join(u',');
            sheet.reject();
            return;
        }
        done << QStringLiteral("events");
        sheet.button(QWizard::FinishButton)->click();
        if (sheet.isVisible()) {
            failure = QStringLiteral("Finish refused");
            sheet.reject();
        }
    }

    static void Type(QLineEdit& edit, const QString& text)
    {
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, text);
    }

    static void Click(FieldSelectionDialog& page, int strip, int index)
    {
        page.canvas->ArrangeLayout();
        const PixRect r = page.Model().preview.grid->strips.at(size_t(strip)).at(size_t(index))->rect;
        QTest::mouseClick(page.canvas, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }

    int port = 0;
    Walk walk;
    QTimer turns;
    QTimer messages;
    QElapsedTimer clock;
    bool acting = false;
};

// The first start both cases make, against the simulated timer.
struct FirstStartRun {
    // Stages `templates` in the program folder for the user to pick, checks that no settings file
    // is there yet, starts the timer replaying `packets` at a twentieth of their pace with the
    // program's second at 100 ms, and makes the program, which keeps its single-instance lock in
    // the folder and answers no to the one question a failed connection would ask. The case has
    // failed when `app` stays null.
    void Prepare(const ProgramFolder& folder, const QStringList& templates, const QString& packets);

    TimerSimulator simulator;
    int port = 0;
    std::unique_ptr<CQELApp> app;
};

void FirstStartRun::Prepare(const ProgramFolder& folder, const QStringList& templates, const QString& packets)
{
    for (const QString& source : templates) {
        const QString name = QStringLiteral("templates/") + QFileInfo(source).fileName();
        QVERIFY2(QFile::copy(source, folder.filePath(name)), qPrintable(source));
    }
    QVERIFY(!QFile::exists(ProgramPaths::IniPath()));

    port = simulator.Start({packets, QStringLiteral("--pace"), QStringLiteral("0.05"), QStringLiteral("--duration"),
        QStringLiteral("120")});
    QVERIFY(port > 0);
    SystemManager::Waits waits;
    waits.second = 100ms;
    SystemManager::Instance()->SetWaits(waits);

    CQELAppHooks hooks;
    hooks.instanceFolder = folder.filePath(QStringLiteral("instance"));
    QVERIFY(QDir().mkpath(hooks.instanceFolder));
    hooks.dialogs.askYesNo = [](unsigned) { return false; };
    app = std::make_unique<CQELApp>(QStringList {QStringLiteral("zavora")}, hooks);
}

template <typename T> T* BoxOf(CQELView& view, int strip, int index)
{
    return dynamic_cast<T*>(view.layout.grid->strips.at(size_t(strip)).at(size_t(index)).get());
}

} // namespace

class tst_FirstStart : public QObject {
    Q_OBJECT

private slots:
    void init();
    void throughEveryPageToLiveData();
    void chartTemplateFinishesWithNoBoxClicked();

private:
    // The program's folder, one for every case: the settings store keeps the path it first took.
    ProgramFolder folder;
};

void tst_FirstStart::init()
{
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).removeRecursively());
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("templates"))));
    qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toUtf8());
}

void tst_FirstStart::throughEveryPageToLiveData()
{
    FirstStartRun run;
    run.Prepare(folder,
        {QStringLiteral(ZAVORA_FIXTURES "/shell/two-lanes.xml"), QStringLiteral(ZAVORA_TEMPLATES "/one-lane.xml")},
        QStringLiteral(ZAVORA_FIXTURES "/shell/two-lanes.dat"));
    if (!run.app)
        return;
    bool started = false;
    {
        User user(run.port);
        started = run.app->InitInstance();
        QVERIFY2(user.failure.isEmpty(), qPrintable(user.failure));
        QCOMPARE(user.done,
            (QStringList {QStringLiteral("language"), QStringLiteral("tested"), QStringLiteral("template"),
                QStringLiteral("events")}));
    }
    QVERIFY(started);

    // Finish wrote the program's own template of the converted boxes, and the settings.
    const QByteArray written = ReadBytes(folder.filePath(QStringLiteral("templates/zavora.xml")));
    QVERIFY2(written.contains("box_type=\"chartBox\" chart_type=\"bar\">\r\n<event>Total</event>\r\n"
                              "<information>AVERAGE</information>\r\n<side>Side2</side>"),
        written.constData());
    QVERIFY(written.contains("<event>PULLOUTS</event>"));
    QCOMPARE(written.count("box_type=\"columnBox\""), 2);
    const QByteArray ini = ReadBytes(ProgramPaths::IniPath());
    QVERIFY2(ini.contains("MaxChartLabels=6\r\n"), ini.constData());
    QVERIFY(ini.contains("selectedTemplate=zavora.xml\r\n"));
    QVERIFY(ini.contains("ShowDT=1\r\n"));
    QVERIFY(ini.contains(QStringLiteral("Port=%1\r\n").arg(run.port).toLatin1()));

    // The display shows that template with the timer's live data.
    auto* frame = qobject_cast<CMainFrame*>(run.app->MainWindow());
    QVERIFY(frame);
    auto* view = qobject_cast<CQELView*>(frame->centralWidget());
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QVERIFY(view->layout.grid);
    FieldBox* laneTwoTime = BoxOf<FieldBox>(*view, 0, 0);
    ChartBox* chart = BoxOf<ChartBox>(*view, 0, 1);
    FieldBox* pullouts = BoxOf<FieldBox>(*view, 0, 2);
    ColumnBox* laneOne = BoxOf<ColumnBox>(*view, 1, 0);
    QVERIFY(laneTwoTime && chart && pullouts && laneOne && BoxOf<ColumnBox>(*view, 1, 1));
    QTRY_COMPARE(laneTwoTime->GetText(), QStringLiteral("4:50"));
    QCOMPARE(laneTwoTime->captionText, QStringLiteral("Total - TIME"));
    QCOMPARE(pullouts->GetText(), QStringLiteral("2"));
    QCOMPARE(chart->GetChartType(), QStringLiteral("bar"));
    QTRY_VERIFY(chart->GetChart());
    QCOMPARE(chart->labelCount, 6);
    QCOMPARE(laneOne->rows.size(), size_t(2));
    QVERIFY(view->layout.showLeftColumn && view->layout.showRightColumn);
    QTRY_COMPARE(view->layout.leftColumn->cars.at(0)->GetText(), QStringLiteral("2:56"));

    run.app->ExitInstance();
}

void tst_FirstStart::chartTemplateFinishesWithNoBoxClicked()
{
    // The demo's own template holds line and pie charts; the user tests the timer, picks it and
    // presses Finish without touching a box.
    FirstStartRun run;
    run.Prepare(
        folder, {QStringLiteral(ZAVORA_DEMO "/demo-lanes.xml")}, QStringLiteral(ZAVORA_DEMO "/demo-packets.txt"));
    if (!run.app)
        return;
    bool started = false;
    {
        Walk walk;
        walk.templateName = QStringLiteral("demo-lanes");
        walk.editBoxes = false;
        User user(run.port, walk);
        started = run.app->InitInstance();
        QVERIFY2(user.failure.isEmpty(), qPrintable(user.failure));
        QCOMPARE(user.done,
            (QStringList {QStringLiteral("language"), QStringLiteral("tested"), QStringLiteral("template"),
                QStringLiteral("events")}));
        // The count Finish checks is there to see and to change, before any box is clicked.
        QVERIFY(user.labelsSeen);
        QCOMPARE(*user.labelsSeen, std::make_pair(true, QStringLiteral("12")));
    }
    QVERIFY(started);

    const QByteArray ini = ReadBytes(ProgramPaths::IniPath());
    QVERIFY2(ini.contains("MaxChartLabels=12\r\n"), ini.constData());
    const QByteArray written = ReadBytes(folder.filePath(QStringLiteral("templates/zavora.xml")));
    QCOMPARE(written.count("box_type=\"chartBox\" chart_type=\"line\""), 2);
    QCOMPARE(written.count("box_type=\"chartBox\" chart_type=\"pie\""), 2);

    // The display draws the line charts with that many labels.
    auto* frame = qobject_cast<CMainFrame*>(run.app->MainWindow());
    QVERIFY(frame);
    auto* view = qobject_cast<CQELView*>(frame->centralWidget());
    QVERIFY(view && view->layout.grid);
    ChartBox* line = BoxOf<ChartBox>(*view, 2, 0);
    QVERIFY(line);
    QCOMPARE(line->GetChartType(), QStringLiteral("line"));
    QCOMPARE(line->labelCount, 12);
    QTRY_VERIFY(line->GetChart());

    run.app->ExitInstance();
}

QTEST_MAIN(tst_FirstStart)
#include "tst_FirstStart.moc"
