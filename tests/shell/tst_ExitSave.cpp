#include "ProgramFolder.h"
#include "TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// The program's own start-up and exit, run as separate processes, with a settings file that
// exists but cannot be read.
class tst_ExitSave : public QObject {
    Q_OBJECT

private slots:
    void unreadableFileSurvivesTwoCycles();
};

void tst_ExitSave::unreadableFileSurvivesTwoCycles()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QString ini = folder.filePath(QStringLiteral("zavora.ini"));
    const QByteArray settings = "[ApplicationSettings]\r\nLanguage=1\r\n"
                                "[CommSettings]\r\nAddress=10.1.2.3\r\nDataFromFile=0\r\nPort=5001\r\n"
                                "[DriveThruSettings]\r\nMaximumCars=8\r\nNumberOfDriveThrus=2\r\nNumberOfEvents=4\r\n"
                                "[TemplateSettings]\r\nMaxChartLabels=10\r\nselectedTemplate=lanes.xml\r\nShowDT=1\r\n";
    QVERIFY(WriteBytes(ini, settings));
    // Write-only: it cannot be read, yet an exit that saved regardless would replace it.
    QVERIFY(::chmod(QFile::encodeName(ini).constData(), 0200) == 0);
    // As root every file stays readable: the program then runs as an unprivileged user who owns
    // the file, in a folder it may write.
    const bool root = ::geteuid() == 0;
    if (root) {
        QVERIFY(::chown(QFile::encodeName(ini).constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0777) == 0);
    }

    for (int cycle = 1; cycle <= 2; ++cycle) {
        QProcess program;
        program.start(
            QStringLiteral(STARTUP_HELPER), {folder.path(), root ? QStringLiteral("drop") : QStringLiteral("keep")});
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(program.readAllStandardOutput(), QByteArray("ask 149\nexit 0\n"));
    }

    QVERIFY(::chmod(QFile::encodeName(ini).constData(), 0600) == 0);
    QCOMPARE(ReadBytes(ini), settings);
    QVERIFY(!QFileInfo::exists(ini + QStringLiteral(".bak")));
}
QTEST_GUILESS_MAIN(tst_ExitSave)
#include "tst_ExitSave.moc"
