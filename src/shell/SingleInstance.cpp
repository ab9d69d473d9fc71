#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

constexpr QByteArrayView probeRequest = "probe\n";
constexpr QByteArrayView probeAnswer = "0x403\n";
// A socket path must fit the 108 bytes of sockaddr_un; leave room for the suffix.
constexpr qsizetype maxBaseBytes = 100 - 5;
// A caller that connects and never asks is dropped after this long.
constexpr int idleClientMs = 2000;

} // namespace

SingleInstance::SingleInstance(const QString& instanceName, const QString& folder)
{
    const QString dir = folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : folder;
    if (dir.isEmpty())
        return;
    basePath = dir + u'/' + instanceName;
    // A deep program folder would give a socket path the system refuses; a digest of the name
    // keeps one name per program folder.
    if (QFile::encodeName(basePath).size() > maxBaseBytes) {
        const QByteArray digest = QCryptographicHash::hash(instanceName.toUtf8(), QCryptographicHash::Sha256).toHex();
        basePath = dir + QStringLiteral("/instance-") + QString::fromLatin1(digest.left(32));
    }
}

SingleInstance::~SingleInstance()
{
    // The lock goes first: a later start that finds the lock held but no socket would take this
    // instance for one still starting and end.
    if (lock && lock->isLocked())
        lock->unlock();
    if (server)
        server->close();
}

QString SingleInstance::LockPath() const
{
    return basePath.isEmpty() ? QString() : basePath + QStringLiteral(".lock");
}

QString SingleInstance::SocketPath() const
{
    return basePath.isEmpty() ? QString() : basePath + QStringLiteral(".sock");
}

bool SingleInstance::ActivatePreviousInstance()
{
    if (basePath.isEmpty())
        return false;
    lock = std::make_unique<QLockFile>(LockPath());
    // No age limit: only a lock whose process is gone counts as stale, so a killed instance's
    // lock is taken over while a long-running one is never mistaken for dead.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        // The lock names this process and host; only its user needs to read it.
        QFile::setPermissions(LockPath(), QFile::ReadOwner | QFile::WriteOwner);
        return false;
    }
    // A lock that could not be made for any other reason lets this instance run.
    if (lock->error() != QLockFile::LockFailedError)
        return false;

    // Another instance runs: ask it to come to the front. Without a socket it is still in its
    // start-up dialogs, and this instance ends, having written nothing.
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(probeTimeoutMs))
        return true;
    socket.write(probeRequest.data(), probeRequest.size());
    bool answered = false;
    if (socket.waitForBytesWritten(probeTimeoutMs)) {
        while (!answered && socket.waitForReadyRead(probeTimeoutMs))
            answered = socket.canReadLine();
    }
    socket.abort();
    if (answered)
        return true;

    // The socket took the probe but nobody answered: the instance has left its event loop and is
    // ending (its exit waits for the acquisition thread and saves the settings). A restart at that
    // moment must not end unseen, so the lock is waited for, a little.
    QDeadlineTimer deadline(exitingWait);
    do {
        if (lock->tryLock(0)) {
            QFile::setPermissions(LockPath(), QFile::ReadOwner | QFile::WriteOwner);
            return false;
        }
        if (lock->error() != QLockFile::LockFailedError)
            return false;
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return true;
}

bool SingleInstance::StartAnswering()
{
    if (!lock || !lock->isLocked() || server)
        return server != nullptr;
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a killed instance would block listen; holding the lock makes it ours.
    QLocalServer::removeServer(SocketPath());
    if (!server->listen(SocketPath())) {
        delete server;
        server = nullptr;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::AnswerProbe);
    return true;
}

void SingleInstance::AnswerProbe()
{
    while (QLocalSocket* client = server->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            if (!client->canReadLine())
                return;
            const QByteArray request = client->readLine();
            if (request != probeRequest.toByteArray()) {
                client->abort();
                return;
            }
            client->write(probeAnswer.data(), probeAnswer.size());
            client->flush();
            client->disconnectFromServer();
            emit activationRequested();
        });
        QTimer::singleShot(idleClientMs, client, [client] { client->abort(); });
    }
}

void SingleInstance::BringToFront(QWidget* window)
{
    if (!window)
        return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}
