// Runs the program's start-up and exit with stand-ins for the dialogs: every question is
// answered No, the language dialog and the wizard are cancelled. Each step is printed.
// Arguments: the program folder (the settings file and the log live there), then "drop" to run
// as the unprivileged user "nobody" when started as root, so that file permissions apply.

#include "CQELApp.h"
#include "ProgramPaths.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <grp.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc > 2 && QByteArrayView(argv[2]) == "drop" && ::geteuid() == 0) {
        constexpr gid_t nobodyGroup = 65534;
        constexpr uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGroup) != 0 || ::setuid(nobody) != 0)
            return 5;
    }
    QApplication app(argc, argv);
    if (argc < 2)
        return 4;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    ProgramPaths::SetProgramPathForTests(QDir(folder).filePath(QStringLiteral("zavora")));

    const auto say = [](const QByteArray& line) {
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
    };
    CQELAppHooks hooks;
    hooks.dialogs.askYesNo = [&](unsigned id) {
        say("ask " + QByteArray::number(id));
        return false;
    };
    hooks.dialogs.runLanguageDialog = [&](AppSettings&) {
        say("language");
        return false;
    };
    hooks.dialogs.runConfigWizard = [&](AppSettings&, bool) {
        say("wizard");
        return false;
    };
    hooks.screenSaverBus = [] { return QDBusConnection(QString()); };
    hooks.instanceFolder = folder;

    CQELApp program(QStringList {QString::fromLocal8Bit(argv[0])}, hooks);
    const int code = program.Run();
    say("exit " + QByteArray::number(code));
    return code;
}
