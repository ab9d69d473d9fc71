/*
 * Tests the rule of one running program per user, mostly with separate helper processes, since the
 * lock and the socket work between processes. Each helper gets temporary runtime and home folders
 * through its environment and reports on its standard output whether it became the first or the
 * second instance. RunSecond is the common step: it starts another helper against a running one
 * and checks that it ends quickly, with the right answer and without changing a file. Around it
 * the tests vary the state of the first instance: answering, silent, killed or on its way out.
 */
#include "SingleInstance.h"
#include "TextHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

class tst_SingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void instanceName_data();
    void instanceName();
    void longNameStillListens();
    void secondStartBringsTheFirstToFront();
    void firstNotAnsweringYetStillEndsTheSecond();
    void killedFirstIsTakenOver();
    void endingFirstIsWaitedFor();
    void endingFirstThatKeepsItsLockStillEndsTheSecond();
    void bringToFrontRestoresAHiddenWindow();

private:
    std::unique_ptr<QProcess> Start(const QString& mode, const QStringList& more = {});
    bool WaitForLine(QProcess& process, const QByteArray& line);
    // Every file below `folder` with its size and modification time.
    QStringList Snapshot(const QString& folder) const;
    void RunSecond(const QString& expectedLine, const QStringList& more = {});

    std::unique_ptr<QTemporaryDir> runtime;
    std::unique_ptr<QTemporaryDir> home;
    // Helpers that outlive a single step are kept here, so that cleanup can end them even when a
    // check made the test return early.
    QList<std::shared_ptr<QProcess>> processes;
};

void tst_SingleInstance::init()
{
    runtime = std::make_unique<QTemporaryDir>();
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(runtime->isValid() && home->isValid());
    // Access for the owner alone, as programs expect of the folder named by XDG_RUNTIME_DIR.
    QVERIFY(QFile::setPermissions(runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void tst_SingleInstance::cleanup()
{
    // The helpers end before their folders are removed, as a live one could still write there.
    for (const std::shared_ptr<QProcess>& process : processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    processes.clear();
    runtime.reset();
    home.reset();
}

// Returns without waiting for the program to start; callers wait for its first line or for its
// end. The environment has to be set before start to have an effect, and the offscreen platform
// lets the helper make windows without a display.
std::unique_ptr<QProcess> tst_SingleInstance::Start(const QString& mode, const QStringList& more)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime->path());
    environment.insert(QStringLiteral("HOME"), home->path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home->filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(QStringLiteral(INSTANCE_HELPER), QStringList {mode} + more);
    return process;
}

// What was read but did not match is dropped when the call returns, so callers must ask for lines
// in the order in which the helper prints them, "first" before "front visible=1 minimized=0".
bool tst_SingleInstance::WaitForLine(QProcess& process, const QByteArray& line)
{
    QByteArray seen;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        process.waitForReadyRead(100);
        seen += process.readAllStandardOutput();
        if (seen.split('\n').contains(line))
            return true;
        if (process.state() == QProcess::NotRunning && !process.bytesAvailable())
            break;
    }
    qWarning("saw %s", seen.constData());
    return false;
}

QStringList tst_SingleInstance::Snapshot(const QString& folder) const
{
    // Sorted because a directory walk has no fixed order. The System filter is needed to list
    // sockets, which Qt leaves out otherwise.
    QStringList files;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files.append(QStringLiteral("%1 %2 %3")
                         .arg(info.filePath())
                         .arg(info.size())
                         .arg(info.lastModified().toMSecsSinceEpoch()));
    }
    files.sort();
    return files;
}

// A failed check in here returns from this function only, so callers ask QTest::currentTestFailed
// afterwards before they go on. The snapshots are taken before the start, which makes a file that
// is created, removed or rewritten show up as a difference.
void tst_SingleInstance::RunSecond(const QString& expectedLine, const QStringList& more)
{
    const QStringList runtimeBefore = Snapshot(runtime->path());
    const QStringList homeBefore = Snapshot(home->path());
    QElapsedTimer timer;
    timer.start();
    // Not added to the list for cleanup: should the wait below fail, the QProcess destructor kills
    // the program.
    std::unique_ptr<QProcess> second = Start(QStringLiteral("answer"), more);
    QVERIFY(second->waitForFinished(10000));
    qInfo("second instance ended after %lld ms", timer.elapsed());
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 3);
    QCOMPARE(second->readAllStandardOutput(), expectedLine.toUtf8());
    // It wrote nothing: no lock, no socket, no settings, no log.
    QCOMPARE(Snapshot(runtime->path()), runtimeBefore);
    QCOMPARE(Snapshot(home->path()), homeBefore);
}

void tst_SingleInstance::instanceName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("Linux program") << QStringLiteral("/opt/zavora/zavora") << QStringLiteral("_opt_zavora_zavora");
    QTest::newRow("extension removed") << QStringLiteral("/opt/zavora/zavora.bin")
                                       << QStringLiteral("_opt_zavora_zavora");
    QTest::newRow("dot in a folder only") << QStringLiteral("/opt/v1.2/zavora") << QStringLiteral("_opt_v1.2_zavora");
    QTest::newRow("last dot only") << QStringLiteral("/opt/a.b.c") << QStringLiteral("_opt_a.b");
    // The colon is dropped, each backslash becomes an underscore and the text from the last dot is
    // cut, which leaves C_Apps_Display_prog.
    QTest::newRow("Windows path") << QStringLiteral("C:\\Apps\\Display\\prog.exe")
                                  << QStringLiteral("C_Apps_Display_prog");
    QTest::newRow("colons removed") << QStringLiteral("/srv/a:b/prog") << QStringLiteral("_srv_ab_prog");
}

void tst_SingleInstance::instanceName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(MutexNameFromPath(path), name);
}

void tst_SingleInstance::longNameStillListens()
{
    // The name comes to 1 + 300 + 7 = 308 characters. A Linux socket address holds 108 bytes and a
    // file name usually 255, so the paths cannot simply contain the whole name.
    const QString name = MutexNameFromPath(QStringLiteral("/") + QString(300, u'x') + QStringLiteral("/zavora"));
    SingleInstance instance(name, runtime->path());
    QVERIFY(QFileInfo(instance.SocketPath()).absolutePath() == runtime->path());
    // Asking for a previous instance comes first; only when there is none does this one start to
    // answer, which creates the socket checked below.
    QVERIFY(!instance.ActivatePreviousInstance());
    QVERIFY(instance.StartAnswering());
    QVERIFY(QFileInfo::exists(instance.SocketPath()));
    QVERIFY(QFileInfo::exists(instance.LockPath()));
}

void tst_SingleInstance::secondStartBringsTheFirstToFront()
{
    std::shared_ptr<QProcess> first = Start(QStringLiteral("answer"));
    processes.append(first);
    QVERIFY(WaitForLine(*first, "first"));

    // Lock and socket sit in the private runtime folder and are the user's alone.
    QStringList entries = QDir(runtime->path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    QCOMPARE(entries.size(), 2);
    for (const QString& entry : entries) {
        const QFile::Permissions permissions = QFileInfo(runtime->filePath(entry)).permissions();
        // Tests the read and write bits of group and others; execute bits are not looked at.
        QVERIFY2(!(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)),
            qPrintable(entry));
    }

    RunSecond(QStringLiteral("second\n"));
    if (QTest::currentTestFailed())
        return;
    // Read after the second has ended: the first must have been told to show its window, and must
    // go on running.
    QVERIFY(WaitForLine(*first, "front visible=1 minimized=0"));
    QCOMPARE(first->state(), QProcess::Running);
}

void tst_SingleInstance::firstNotAnsweringYetStillEndsTheSecond()
{
    std::shared_ptr<QProcess> first = Start(QStringLiteral("silent"));
    processes.append(first);
    // Unlike in the other tests no "front" line is awaited from this helper; what counts is that
    // the second still ends with its usual answer.
    QVERIFY(WaitForLine(*first, "first"));
    RunSecond(QStringLiteral("second\n"));
    if (QTest::currentTestFailed())
        return;
}

void tst_SingleInstance::killedFirstIsTakenOver()
{
    std::shared_ptr<QProcess> first = Start(QStringLiteral("answer"));
    processes.append(first);
    QVERIFY(WaitForLine(*first, "first"));
    first->kill(); // SIGKILL: the lock and the socket stay behind
    QVERIFY(first->waitForFinished(5000));
    // Makes sure that something was left behind, as the takeover below would prove nothing in an
    // empty folder.
    QVERIFY(!QDir(runtime->path()).isEmpty());

    std::shared_ptr<QProcess> next = Start(QStringLiteral("answer"));
    processes.append(next);
    QVERIFY(WaitForLine(*next, "first"));
    RunSecond(QStringLiteral("second\n"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(WaitForLine(*next, "front visible=1 minimized=0"));
}

void tst_SingleInstance::endingFirstIsWaitedFor()
{
    // The first instance is in its exit sequence: its socket takes the probe, nobody answers,
    // and it lets the lock go once that probe has come and gone.
    std::shared_ptr<QProcess> first = Start(QStringLiteral("ending"));
    processes.append(first);
    QVERIFY(WaitForLine(*first, "first"));

    std::shared_ptr<QProcess> next = Start(QStringLiteral("answer"));
    processes.append(next);
    // Only an instance that holds the lock prints "first", so this line shows that the wait ended
    // in a takeover. The exit code below shows that the earlier one left by itself.
    QVERIFY(WaitForLine(*next, "first"));
    QVERIFY(first->waitForFinished(10000));
    QCOMPARE(first->exitCode(), 0);

    // The one that waited is now the running instance in every respect.
    RunSecond(QStringLiteral("second\n"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(WaitForLine(*next, "front visible=1 minimized=0"));
}

void tst_SingleInstance::endingFirstThatKeepsItsLockStillEndsTheSecond()
{
    std::shared_ptr<QProcess> first = Start(QStringLiteral("ending-held"));
    processes.append(first);
    QVERIFY(WaitForLine(*first, "first"));
    // The wait for the lock is bounded (here to half a second): the second ends as before,
    // having written nothing.
    RunSecond(QStringLiteral("second\n"), {QStringLiteral("500")});
    // The end of its input is the sign for the helper to leave. Until then it keeps the lock, so
    // the second run above met it held from start to end.
    first->closeWriteChannel();
    QVERIFY(first->waitForFinished(10000));
    QCOMPARE(first->exitCode(), 0);
}

void tst_SingleInstance::bringToFrontRestoresAHiddenWindow()
{
    QWidget window;
    // Both states are set so that the checks can tell clearing the minimized one from resetting
    // the window altogether: the maximized one must survive.
    window.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    QVERIFY(!window.isVisible());
    SingleInstance::BringToFront(&window);
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isMaximized());
}

QTEST_MAIN(tst_SingleInstance)

#include "tst_SingleInstance.moc"
