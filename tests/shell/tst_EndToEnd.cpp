#include "AppSettings.h"
#include "CAlertMessageDlg.h"
#include "CMainFrame.h"
#include "CQELApp.h"
#include "CQELView.h"
#include "ChildProcess.h"
#include "ColumnBox.h"
#include "DisplayValues.h"
#include "FieldBox.h"
#include "ProgramFolder.h"
#include "ProgramPaths.h"
#include "StatusSequencer.h"
#include "SystemManager.h"
#include "TextHelpers.h"
#include "TimerSimulator.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <chrono>

// The whole program in one process: settings in a temporary program folder, the timer simulator
// serving two lanes over TCP, start-up through the connection and the view, a dropped connection,
// a port that accepts and closes every connection, and the exit.
namespace {

constexpr int retryInterval = 5;

QColor Rgb(ColorRef colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// The simulator runs under a supervisor started before any thread of the program exists, so that
// stopping and restarting the simulator on the same port later needs no new process from the test.
int StartSupervisor(ChildProcess& supervisor)
{
    ChildProcess::Options options;
    options.input = true;
    options.output = true;
    if (!supervisor.Start({QStringLiteral("python3"), QStringLiteral(SIM_SUPERVISOR), TimerSimulator::Program(),
                              QStringLiteral(ZAVORA_FIXTURES "/shell/two-lanes.dat"), QStringLiteral("--pace"),
                              QStringLiteral("0.05"), QStringLiteral("--duration"), QStringLiteral("120")},
            options))
        return 0;
    return supervisor.ReadLine().trimmed().toInt();
}

void WriteSettings(const QString& path, int port)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[ApplicationSettings]\r\nCreateLog=yes\r\n"
                              "[CommSettings]\r\nDataFromFile=0\r\nAddress=127.0.0.1\r\nPort=%1\r\n"
                              "NumberOfConnectionRetries=100\r\nRetryTimeInterval=%2\r\nReadFailTimeOut=5\r\n"
                              "[TemplateSettings]\r\nselectedTemplate=two-lanes.xml\r\nShowDT=1\r\nMaxChartLabels=5\r\n"
                              "[DriveThruSettings]\r\nNumberOfDriveThrus=2\r\nNumberOfEvents=2\r\nMaximumCars=8\r\n"
                              "ShowSideAOnLeft=true\r\nShowTimeInSeconds=0\r\n")
                   .arg(port)
                   .arg(retryInterval)
                   .toLatin1());
}

FieldBox* FieldAt(CQELView& view, int strip, int index)
{
    return dynamic_cast<FieldBox*>(view.layout.grid->strips.at(strip).at(index).get());
}

} // namespace

class tst_EndToEnd : public QObject {
    Q_OBJECT

private slots:
    void liveDisplayThroughADroppedConnection();
};

void tst_EndToEnd::liveDisplayThroughADroppedConnection()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("templates")));
    QVERIFY(QFile::copy(QStringLiteral(ZAVORA_FIXTURES "/shell/two-lanes.xml"),
        folder.filePath(QStringLiteral("templates/two-lanes.xml"))));

    ChildProcess simulator;
    const int port = StartSupervisor(simulator);
    QVERIFY(port > 0);
    const QString iniPath = ProgramPaths::IniPath();
    WriteSettings(iniPath, port);

    // The acquisition's waits and the popup's pauses run ten times faster.
    SystemManager::Waits waits;
    waits.second = std::chrono::milliseconds(100);
    SystemManager::Instance()->SetWaits(waits);

    CQELAppHooks hooks;
    hooks.instanceFolder = folder.filePath(QStringLiteral("instance"));
    hooks.dialogs.askYesNo = [](unsigned) { return false; };
    QVERIFY(QDir().mkpath(hooks.instanceFolder));
    CQELApp app({QStringLiteral("zavora")}, hooks);
    QVERIFY(app.InitInstance());

    auto* frame = qobject_cast<CMainFrame*>(app.MainWindow());
    QVERIFY(frame);
    auto* view = qobject_cast<CQELView*>(frame->centralWidget());
    QVERIFY(view);
    view->SetStatusClock(std::make_unique<QtStatusClock>(0.1));
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QVERIFY(view->layout.grid);

    // Live data: texts and colours of the boxes.
    FieldBox* side1Time = FieldAt(*view, 0, 0);
    FieldBox* side2Average = FieldAt(*view, 0, 1);
    FieldBox* totalCars = FieldAt(*view, 0, 2);
    QVERIFY(side1Time && side2Average && totalCars);
    QTRY_COMPARE(side1Time->GetText(), QStringLiteral("3:05"));
    QCOMPARE(side1Time->valueColour, GradeColorRefs[1]);
    QCOMPARE(side2Average->GetText(), QStringLiteral("1:40"));
    QCOMPARE(side2Average->valueColour, GradeColorRefs[0]);
    QCOMPARE(totalCars->GetText(), QStringLiteral("123"));
    QCOMPARE(totalCars->valueColour, ColorRef(0xFFFFFF));
    QVERIFY(dynamic_cast<ColumnBox*>(view->layout.grid->strips.at(1).at(0).get()));
    QVERIFY(view->layout.leftColumn && view->layout.rightColumn);
    QCOMPARE(view->layout.leftColumn->cars.at(0)->GetText(), QStringLiteral("2:56"));
    QCOMPARE(view->layout.leftColumn->cars.at(0)->valueColour, GradeColorRefs[1]);
    QCOMPARE(view->layout.rightColumn->cars.at(0)->GetText(), QStringLiteral("2:06"));
    QCOMPARE(view->layout.rightColumn->cars.at(0)->valueColour, GradeColorRefs[0]);
    QTRY_VERIFY(view->layout.header->status->GetText().startsWith(QStringLiteral("Packet ")));

    // The picture: a white header band over the top 4 percent, the lanes' navy at both edges.
    const QImage picture = view->grab().toImage();
    const int bandHeight = int(double(0.04f) * view->height());
    QVERIFY(bandHeight > 2);
    QCOMPARE(picture.pixelColor(picture.width() / 2, 1), QColor(Qt::white));
    QCOMPARE(picture.pixelColor(picture.width() / 2, bandHeight - 1), QColor(Qt::white));
    QVERIFY(picture.pixelColor(picture.width() / 2, bandHeight + 3) != QColor(Qt::white));
    const QColor lane = Rgb(0x4D1E1A);
    QCOMPARE(picture.pixelColor(2, view->height() / 2), lane);
    QCOMPARE(picture.pixelColor(picture.width() - 3, view->height() / 2), lane);

    // The timer goes away, comes back after a while, and the popup tells each step.
    QStringList shown;
    connect(view, &CQELView::statusPopupChanged, this, [&shown](const QString& text) {
        if (shown.isEmpty() || shown.last() != text)
            shown << text;
    });
    QVERIFY(simulator.Write("stop\n"));
    QCOMPARE(simulator.ReadLine().trimmed(), QByteArray("stopped"));
    const QString connecting = LoadText(175);
    QTRY_VERIFY_WITH_TIMEOUT(shown.contains(connecting), 15000);
    QVERIFY(simulator.Write("start\n"));
    QCOMPARE(simulator.ReadLine().trimmed().toInt(), port);
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last().isEmpty(), 15000);
    QVERIFY(!view->StatusDialog());

    const QStringList opening {LoadText(170), LoadText(172), StatusSequencer::FillNumber(LoadText(174), 2),
        StatusSequencer::FillNumber(LoadText(174), 1), connecting};
    QCOMPARE(shown.mid(0, opening.size()), opening);
    QCOMPARE(shown.mid(shown.size() - 2), (QStringList {LoadText(171), QString()}));
    // Any further failed attempt in between only counts down again.
    for (const QString& text : shown.mid(opening.size(), shown.size() - opening.size() - 2)) {
        const bool countdown = text.startsWith(QStringLiteral("Trying to reconnect with the timer in "));
        QVERIFY2(countdown || text == connecting, qPrintable(text));
    }
    // And the data flows again.
    const QString before = view->layout.header->status->GetText();
    QTRY_VERIFY(view->layout.header->status->GetText() != before);

    // Now something on the timer's port accepts every connection and closes it without a byte.
    shown.clear();
    QVERIFY(simulator.Write("storm\n"));
    QCOMPARE(simulator.ReadLine().trimmed().toInt(), port);
    QTRY_VERIFY_WITH_TIMEOUT(shown.count(connecting) >= 3, 20000);
    // Not one of those connections is announced as established: the popup tells what it tells of
    // a timer that refuses, in the same order.
    const QString established = LoadText(171);
    QVERIFY2(!shown.contains(established), qPrintable(shown.join(QStringLiteral(" | "))));
    QCOMPARE(shown.mid(0, 2), (QStringList {LoadText(170), LoadText(172)}));
    for (const QString& text : shown.mid(2)) {
        const bool countdown = text.startsWith(QStringLiteral("Trying to reconnect with the timer in "));
        QVERIFY2(countdown || text == connecting, qPrintable(text));
    }
    // The timer is back: its first packet is announced, and the popup closes after the pause.
    QVERIFY(simulator.Write("start\n"));
    QCOMPARE(simulator.ReadLine().trimmed().toInt(), port);
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last().isEmpty(), 20000);
    QCOMPARE(shown.mid(shown.size() - 2), (QStringList {established, QString()}));
    QCOMPARE(shown.count(established), 1);
    // Nothing that waited behind the countdowns comes up again while the data flows.
    const qsizetype closedAt = shown.size();
    for (int packets = 0; packets < 3; ++packets) {
        const QString previous = view->layout.header->status->GetText();
        QTRY_VERIFY(view->layout.header->status->GetText() != previous);
    }
    QCOMPARE(shown.size(), closedAt);
    QVERIFY(!view->StatusDialog());

    // Exit saves the settings, the colours the file did not hold included.
    QFile::remove(iniPath + QStringLiteral(".bak"));
    app.ExitInstance();
    QFile saved(iniPath);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    QVERIFY2(text.contains("TimeChartColor=0x8A2BE2"), text.constData());
    QVERIFY(text.contains("RetryTimeInterval=5"));
    QVERIFY(QFile::exists(iniPath + QStringLiteral(".bak")));
    simulator.CloseInput();
    QCOMPARE(simulator.Wait(std::chrono::seconds(10)), 0);
}

QTEST_MAIN(tst_EndToEnd)
#include "tst_EndToEnd.moc"
