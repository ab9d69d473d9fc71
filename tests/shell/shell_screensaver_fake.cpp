// A screen saver service for one private session bus: it prints every call it gets
// ("Inhibit <application>|<reason> -> <cookie>", "UnInhibit <cookie>") and serves until killed.
// Argument: the bus address.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>

#include <cstdio>

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        std::printf("Inhibit %s|%s -> %u\n", qPrintable(application), qPrintable(reason), nextCookie);
        std::fflush(stdout);
        return nextCookie++;
    }
    void UnInhibit(uint cookie)
    {
        std::printf("UnInhibit %u\n", cookie);
        std::fflush(stdout);
    }

private:
    uint nextCookie = 41;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::connectToBus(app.arguments().value(1), QStringLiteral("fake"));
    FakeScreenSaver saver;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")))
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "shell_screensaver_fake.moc"
