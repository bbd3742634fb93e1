#include "viewer/qt/SingleInstance.h"

#include "shared/qt/ViewerChannel.h"

#include <QDir>
#include <QLocalSocket>

namespace qz::viewer {

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , name_(std::move(name))
    // A socket name without a folder lies in the temporary folder; the lock goes beside it.
    , lock_(QDir(QDir::tempPath()).filePath(name_ + ".lock"))
{
    // Held for the viewer's whole run: its age never makes it stale, only the end of its process.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

bool SingleInstance::claim()
{
    if (!lock_.isLocked() && !lock_.tryLock(0)) return false;
    if (server_.isListening()) return true;
    // The lock is ours, so no viewer answers on the socket: a socket file there is left over.
    QLocalServer::removeServer(name_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(name_);
    return true;
}

void SingleInstance::release()
{
    server_.close();
    lock_.unlock();
}

void SingleInstance::onConnection()
{
    while (QLocalSocket* client = server_.nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            while (client->canReadLine()) {
                if (client->readLine() == kViewerRaiseRequest) emit raiseRequested();
            }
        });
    }
}

} // namespace qz::viewer
