/*
 * Drives the process-wide Logger through its static calls and judges it by what it leaves on disk.
 * Each test gets a fresh program folder from init, calls Initialize and SetLevel as it needs, logs
 * a few lines and then reads display.log or its .bak files. The level, the clock and the running
 * logger outlive a test, so cleanup has to put them back before the next one. The rotation tests
 * fill the log to its limit by hand and, where the backup name matters, set fakeNow before they
 * log.
 */
#include "Logger.h"
#include "ProgramFolder.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <clocale>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class tst_Logger : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lifecycleAndLevels_data();
    void lifecycleAndLevels();
    void lineFormat();
    void timeTextIsEnglishWithTwoDigitDay();
    void rotationAtTheLimit();
    void rotationReplacesExistingBackup();
    void rotationKeepsTheNewestFiles();
    void unopenableFileDropsTheLine();
    void onlyARegularFileTakesTheLine_data();
    void onlyARegularFileTakesTheLine();
    void rotationLeavesAFifoInItsWay();
    void concurrentWritersKeepLinesWhole();

private:
    QByteArray readLog() const;
    QString logPath() const { return dir->filePath(QStringLiteral("display.log")); }
    std::unique_ptr<ProgramFolder> dir;
};

void tst_Logger::init()
{
    dir = std::make_unique<ProgramFolder>(QStringLiteral("display.exe"));
    QVERIFY(dir->isValid());
}

// A failed check returns from its test at once, so the shared state is put back here and not only
// at a test's end. The folder goes last, while no logger is left to use it.
void tst_Logger::cleanup()
{
    Logger::SetClockForTests(nullptr);
    Logger::Terminate();
    dir.reset();
}

QByteArray tst_Logger::readLog() const
{
    return ReadBytes(logPath());
}

void tst_Logger::lifecycleAndLevels_data()
{
    QTest::addColumn<bool>("initialize");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("lineLevel");
    QTest::addColumn<QString>("expectedName"); // empty: nothing written

    // The level column has no effect in this row, because SetLevel is called only after
    // Initialize.
    QTest::newRow("before Initialize") << false << 3 << 1 << QString();
    QTest::newRow("info at 3") << true << 3 << 3 << QStringLiteral("INFO");
    QTest::newRow("debug at 3") << true << 3 << 4 << QString();
    QTest::newRow("warning at 3") << true << 3 << 2 << QStringLiteral("WARNING");
    QTest::newRow("error at 0") << true << 0 << 1 << QString();
    QTest::newRow("debug at 4") << true << 4 << 4 << QStringLiteral("DEBUG");
    QTest::newRow("error at 1") << true << 1 << 1 << QStringLiteral("ERROR");
    QTest::newRow("warning at 1") << true << 1 << 2 << QString();
}

// A line is written when its own number is no higher than the set level: a warning (2) passes at
// 3, a debug line (4) does not, and at 0 even an error (1) is dropped.
void tst_Logger::lifecycleAndLevels()
{
    QFETCH(bool, initialize);
    QFETCH(int, level);
    QFETCH(int, lineLevel);
    QFETCH(QString, expectedName);

    if (initialize) {
        QVERIFY(Logger::Initialize());
        Logger::SetLevel(level);
    }
    switch (lineLevel) {
    case 1:
        Logger::Error(QStringLiteral("message"));
        break;
    case 2:
        Logger::Warning(QStringLiteral("message"));
        break;
    case 3:
        Logger::Info(QStringLiteral("message"));
        break;
    case 4:
        Logger::Debug(QStringLiteral("message"));
        break;
    }
    if (expectedName.isEmpty()) {
        QVERIFY(readLog().isEmpty());
    } else {
        // Only the end of the line is compared, since the time text in front of it changes with
        // the clock.
        QVERIFY(readLog().endsWith(("[" + expectedName + "]: message\r\n").toLatin1()));
    }
}

void tst_Logger::lineFormat()
{
    QVERIFY(Logger::Initialize());
    Logger::SetLevel(0);
    QVERIFY(Logger::Initialize()); // a second call keeps the object and its level
    QCOMPARE(Logger::GetLevel(), 0);
    Logger::Error(QStringLiteral("silent"));
    QVERIFY(readLog().isEmpty());

    Logger::SetLevel(3);
    Logger::Warning(QStringLiteral("a\nb \u00E9\u20AC"));
    Logger::Info(QStringLiteral("next"));
    const QString log = QString::fromLatin1(readLog());
    // Anchored at both ends, so the file holds these two lines and nothing else; a trace of the
    // silent error would break the match.
    static const QRegularExpression pattern(QStringLiteral(
        "^[A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d \\d{4} \\[WARNING\\]: a\r\nb \u00E9\\?\r\n"
        "[A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d \\d{4} \\[INFO\\]: next\r\n$"));
    QVERIFY2(pattern.match(log).hasMatch(), qPrintable(log));

    Logger::Terminate();
    Logger::Error(QStringLiteral("after"));
    QVERIFY(!readLog().contains("after"));
    // The level was 3 until Terminate; with no logger running, 0 is reported.
    QCOMPARE(Logger::GetLevel(), 0);
}

void tst_Logger::timeTextIsEnglishWithTwoDigitDay()
{
    // Whatever the process locale; a non-English one is tried when the machine has it.
    const char* previous = std::setlocale(LC_TIME, nullptr);
    // The text setlocale returns may be overwritten by the next call, so it is copied before the
    // locale changes.
    const std::string saved = previous ? previous : "C";
    // Without that locale the call fails and changes nothing, and the comparisons below still run
    // under the old one.
    std::setlocale(LC_TIME, "fr_FR.UTF-8");
    std::tm t {};
    t.tm_year = 2010 - 1900;
    // Months count from 0, so 5 is June, and weekdays count from Sunday as 0, so 4 is Thursday.
    // The weekday is filled in by hand because nothing here derives it from the date.
    t.tm_mon = 5;
    t.tm_mday = 3;
    t.tm_wday = 4;
    t.tm_hour = 9;
    QCOMPARE(Logger::TimeText(t), QStringLiteral("Thu Jun 03 09:00:00 2010"));
    t.tm_mday = 23;
    t.tm_wday = 3;
    t.tm_hour = 10;
    t.tm_min = 5;
    t.tm_sec = 7;
    QCOMPARE(Logger::TimeText(t), QStringLiteral("Wed Jun 23 10:05:07 2010"));
    std::setlocale(LC_TIME, saved.c_str());
}

void tst_Logger::rotationAtTheLimit()
{
    QVERIFY(Logger::Initialize());
    {
        // The inner block closes the file, so that its bytes are on disk before the logger looks
        // at the size.
        QFile file(logPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte short of the limit of 1048576: the first line still finds room and goes in,
        // which takes the file over the limit without moving it.
        QCOMPARE(file.write(QByteArray(1048575, 'x')), 1048575);
    }
    Logger::Info(QStringLiteral("first"));
    QVERIFY(QFile::exists(logPath()));
    QVERIFY(QDir(dir->path()).entryList({QStringLiteral("*.bak")}).isEmpty());

    Logger::Info(QStringLiteral("second")); // the file held more than the limit before this line
    // The line is added to the full file first and the file is moved afterwards, so the backup
    // ends with "second" and no log exists until the next line creates one.
    QVERIFY(!QFile::exists(logPath()));
    const QStringList backups = QDir(dir->path()).entryList({QStringLiteral("*.bak")});
    QCOMPARE(backups.size(), 1);
    // The name carries the time text without its weekday and with hyphens for colons, as in
    // "display.log.Jun 03 09-00-00 2010.bak".
    static const QRegularExpression name(
        QStringLiteral("^display\\.log\\.[A-Z][a-z]{2} \\d\\d \\d\\d-\\d\\d-\\d\\d \\d{4}\\.bak$"));
    QVERIFY2(name.match(backups.front()).hasMatch(), qPrintable(backups.front()));
    QFile moved(dir->filePath(backups.front()));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    const QByteArray content = moved.readAll();
    QVERIFY(content.endsWith("[INFO]: second\r\n"));
    QVERIFY(content.contains("[INFO]: first\r\n"));

    Logger::Info(QStringLiteral("third"));
    QVERIFY(readLog().endsWith("[INFO]: third\r\n"));
    QVERIFY(!readLog().contains("second"));
}

void tst_Logger::rotationReplacesExistingBackup()
{
    QVERIFY(Logger::Initialize());
    // Occupy the backup names of this second and the next few (a loaded machine may be slow to
    // get to the rotation), so the rotation below hits one.
    QStringList targets;
    const std::time_t now = std::time(nullptr);
    for (int s = 0; s < 10; ++s) {
        const std::time_t at = now + s;
        std::tm local {};
        QVERIFY(localtime_r(&at, &local));
        // Dropping four characters removes the weekday and its blank: "Thu Jun 03 09:00:00 2010"
        // becomes "Jun 03 09:00:00 2010".
        QString stamp = Logger::TimeText(local).mid(4);
        stamp.replace(u':', u'-');
        targets << logPath() + u'.' + stamp + QStringLiteral(".bak");
        QFile old(targets.back());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old backup\n");
    }
    {
        QFile file(logPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Exactly the limit is enough to rotate; the file need not exceed it.
        file.write(QByteArray(1048576, 'a'));
    }
    Logger::Info(QStringLiteral("rotated"));
    QVERIFY(!QFile::exists(logPath()));
    int replaced = 0;
    for (const QString& target : targets) {
        QFile backup(target);
        QVERIFY(backup.open(QIODevice::ReadOnly));
        const QByteArray content = backup.readAll();
        if (content.endsWith("[INFO]: rotated\r\n"))
            ++replaced;
        else
            QCOMPARE(content, QByteArray("old backup\n"));
    }
    // One backup was overwritten by the rotated log, and the other nine still hold their old text.
    QCOMPARE(replaced, 1);
}

namespace {

// The fake clock has no state of its own and reads the time here. The value stays from one test to
// the next, so a test sets it before it logs.
std::atomic<std::time_t> fakeNow {0};
std::time_t fakeClock()
{
    return fakeNow.load();
}

// Gives the backup name expected for a moment, in local time as the logger writes it. With the
// zone at UTC, 1262347200 gives "display.log.Jan 01 12-00-00 2010.bak".
QString rotatedName(std::time_t at)
{
    std::tm local {};
    localtime_r(&at, &local);
    QString stamp = Logger::TimeText(local).mid(4);
    stamp.replace(u':', u'-');
    return QStringLiteral("display.log.") + stamp + QStringLiteral(".bak");
}

} // namespace

void tst_Logger::rotationKeepsTheNewestFiles()
{
    QVERIFY(Logger::Initialize());
    Logger::SetClockForTests(&fakeClock);
    // Files that only look alike are not the logger's to remove.
    const QStringList strangers {QStringLiteral("display.log.notes.bak"), QStringLiteral("display.log.bak"),
        QStringLiteral("other.log.Jan 01 00-00-00 2000.bak"), QStringLiteral("display.log.Foo 01 00-00-00 2000.bak")};
    for (const QString& name : strangers) {
        QFile file(dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // Thirty rotations 13 days apart, over a year's end: the names' text order (month names,
    // then days) is not their time order, which only the time in the name gives.
    const std::time_t start = 1262304000 + 12 * 3600; // 1 Jan 2010, noon UTC
    // The last of the thirty falls 29 * 13 = 377 days after the first, on 13 January 2011.
    constexpr std::time_t step = 13 * 86400;
    QStringList made;
    for (int rotation = 0; rotation < 30; ++rotation) {
        fakeNow = start + std::time_t(rotation) * step;
        {
            QFile file(logPath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
            QCOMPARE(file.write(QByteArray(Logger::defaultMaxFileSize, 'x')), Logger::defaultMaxFileSize);
        }
        Logger::Info(QStringLiteral("rotation %1").arg(rotation));
        made << rotatedName(fakeNow);
        QVERIFY2(QFile::exists(dir->filePath(made.back())), qPrintable(made.back()));
        // The pattern asks for a blank and four characters before ".bak", which leaves out the
        // first three strangers. The one with the month "Foo" fits it and is taken out by hand.
        QStringList rotated = QDir(dir->path()).entryList({QStringLiteral("display.log.* ????.bak")}, QDir::Files);
        rotated.removeAll(strangers.back());
        // Checked after each rotation, so the number of backups may not pass the limit even for a
        // while.
        QVERIFY2(rotated.size() <= Logger::keptRotatedFiles, qPrintable(rotated.join(u',')));
    }
    Logger::SetClockForTests(nullptr);

    // The names were added in time order, so the newest are at the end. The log itself is not
    // expected, because the last rotation moved it away.
    QStringList expected = made.mid(made.size() - Logger::keptRotatedFiles) + strangers;
    QStringList present = QDir(dir->path()).entryList(QDir::Files);
    expected.sort();
    present.sort();
    QCOMPARE(present, expected);
}

void tst_Logger::unopenableFileDropsTheLine()
{
    // A folder under the log's name cannot be opened for writing; the call must return and leave
    // the folder as it was.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("display.log")));
    QVERIFY(Logger::Initialize());
    Logger::Error(QStringLiteral("lost"));
    QVERIFY(QFileInfo(logPath()).isDir());
}

void tst_Logger::onlyARegularFileTakesTheLine_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("withReader");
    // Opening a FIFO for writing waits for a reader: the logging thread would hang there.
    QTest::newRow("FIFO") << false << false;
    // With a reader the opening succeeds, but the line must not go to whoever reads.
    QTest::newRow("FIFO with a reader") << false << true;
    QTest::newRow("link to a FIFO") << true << false;
}

void tst_Logger::onlyARegularFileTakesTheLine()
{
    QFETCH(bool, linked);
    QFETCH(bool, withReader);
    const QByteArray fifo = QFile::encodeName(linked ? dir->filePath(QStringLiteral("elsewhere")) : logPath());
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    if (linked)
        QVERIFY(QFile::link(QFile::decodeName(fifo), logPath()));
    int reader = -1;
    // A non-blocking open for reading succeeds at once, even though no writer has the FIFO open
    // yet.
    if (withReader)
        QVERIFY((reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0);
    QVERIFY(Logger::Initialize());

    std::atomic<bool> returned {false};
    // The calls run on a thread of their own, so that one that hangs can be noticed and released
    // instead of stopping the test.
    std::thread writer([&returned] {
        Logger::Error(QStringLiteral("not into a FIFO"));
        Logger::Info(QStringLiteral("nor this"));
        returned = true;
    });
    const bool inTime = QTest::qWaitFor([&returned] { return returned.load(); }, 5000);
    if (!inTime && reader < 0) {
        // A writer held in the opening is let go by a reader, so that the test can end.
        reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    // Joined before any check can return, since destroying a joinable thread ends the process.
    writer.join();
    QByteArray received(4096, '\0');
    // An empty FIFO gives 0 or -1 here, so any positive length means that a line got through.
    const ssize_t length = reader >= 0 ? ::read(reader, received.data(), size_t(received.size())) : -1;
    if (reader >= 0)
        ::close(reader);
    QVERIFY2(inTime, "the log call hung on the FIFO");
    QVERIFY2(length <= 0, received.left(int(length)).constData());
    struct stat status { };
    QCOMPARE(::stat(fifo.constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
}

void tst_Logger::rotationLeavesAFifoInItsWay()
{
    QVERIFY(Logger::Initialize());
    Logger::SetClockForTests(&fakeClock);
    fakeNow = 1262347200; // 1 Jan 2010, noon UTC
    const QByteArray target = QFile::encodeName(dir->filePath(rotatedName(fakeNow)));
    QCOMPARE(::mkfifo(target.constData(), 0600), 0);
    QVERIFY(WriteBytes(logPath(), QByteArray(Logger::defaultMaxFileSize, 'x')));

    // The moved-aside name is taken by something that is not a file: it stays, and so does the log.
    Logger::Info(QStringLiteral("kept"));
    struct stat status { };
    // lstat looks at the entry itself and would not follow a link put in its place.
    QCOMPARE(::lstat(target.constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
    QVERIFY(readLog().endsWith("[INFO]: kept\r\n"));

    // A second later the name is free, and the log is moved aside as usual.
    fakeNow = fakeNow + 1;
    // The log was left over its limit, so this one line is enough to start the rotation again.
    Logger::Info(QStringLiteral("moved"));
    QVERIFY(!QFile::exists(logPath()));
    QVERIFY(ReadBytes(dir->filePath(rotatedName(fakeNow))).endsWith("[INFO]: moved\r\n"));
}

void tst_Logger::concurrentWritersKeepLinesWhole()
{
    QVERIFY(Logger::Initialize());
    std::atomic<bool> go {false};
    auto writer = [&go](char tag) {
        // Both writers and the toggler wait for the same flag, so that their calls really overlap.
        while (!go.load()) { }
        for (int i = 0; i < 1000; ++i)
            Logger::Info(QString(40, QChar::fromLatin1(tag)));
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    // While the level is 0 lines are dropped, so the number written varies and only their form is
    // checked. At most 2000 lines of 75 bytes arise, about 150000, far below the size that would
    // rotate the log.
    std::thread toggler([&go] {
        while (!go.load()) { }
        for (int i = 0; i < 200; ++i)
            Logger::SetLevel(i % 2 ? 3 : 0);
        Logger::SetLevel(3);
    });
    go = true;
    a.join();
    b.join();
    toggler.join();
    const QList<QByteArray> lines = readLog().split('\n');
    QVERIFY(lines.size() > 1);
    // The time text is 24 characters long. The CR stays on each piece because the split is at the
    // line feed.
    static const QRegularExpression whole(QStringLiteral("^.{24} \\[INFO\\]: (a{40}|b{40})\r$"));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        QVERIFY2(whole.match(QString::fromLatin1(lines[i])).hasMatch(), lines[i].constData());
    // The file ends with a line feed, so the last piece is empty; anything in it would be a line
    // cut short.
    QVERIFY(lines.back().isEmpty());
}

QTEST_GUILESS_MAIN(tst_Logger)
#include "tst_Logger.moc"
