#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;
class QWidget;

// Makes sure one instance of the program runs per user: a lock file in the user's runtime folder
// marks the running instance, and a local socket beside it lets a later start ask that instance
// to come to the front. A lock left by a killed instance is taken over.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr int probeTimeoutMs = 200;
    // How long a later start waits for the lock of an instance that is ending.
    static constexpr int exitingWaitMs = 5000;

    // `instanceName` is GetInstanceMutexName() for the running program; `folder` holds the lock
    // and the socket, empty meaning the user's runtime folder.
    explicit SingleInstance(const QString& instanceName, const QString& folder = QString());
    ~SingleInstance() override;

    // True when another instance runs and this one must end: it has then been asked to come to the
    // front (waiting at most probeTimeoutMs for each step of the probe), and nothing was written.
    // An instance whose socket takes the probe but that does not answer it has left its event
    // loop: it is ending. Its lock is then waited for, up to exitingWaitMs, and once it is free
    // this start goes on as the only instance. False when this is the only instance, or when the
    // lock cannot be had for any other reason.
    bool ActivatePreviousInstance();

    // Starts answering later starts; call once the window that comes to the front exists.
    // Returns false when the socket cannot be opened (later starts then end without a raise).
    bool StartAnswering();

    // Tests shorten the wait for the lock of an ending instance.
    void SetExitingWaitForTests(int milliseconds) { exitingWait = milliseconds; }

    // Shows `window` restored (also when hidden in the tray or minimised), raised and active.
    static void BringToFront(QWidget* window);

    QString LockPath() const;
    QString SocketPath() const;

signals:
    // A later start asked this instance to come to the front.
    void activationRequested();

private:
    void AnswerProbe();

    QString basePath;
    int exitingWait = exitingWaitMs;
    std::unique_ptr<QLockFile> lock;
    QLocalServer* server = nullptr;
};
