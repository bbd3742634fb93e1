#include "viewer/qt/SingleInstance.h"

#include "viewer/ViewerInstance.h"

#include <QLocalSocket>

namespace qz {

namespace {
constexpr int kConnectWaitMs = 1000;
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , name_(std::move(name))
{
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

bool SingleInstance::otherInstanceRunning() const
{
    QLocalSocket probe;
    probe.connectToServer(name_);
    const bool running = probe.waitForConnected(kConnectWaitMs);
    probe.abort();
    return running;
}

bool SingleInstance::listen()
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(name_)) return true;
    if (server_.serverError() != QAbstractSocket::AddressInUseError || otherInstanceRunning()) return false;
    // Nobody answers on the old socket: the viewer that made it has ended.
    QLocalServer::removeServer(name_);
    return server_.listen(name_);
}

bool SingleInstance::requestRaise(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectWaitMs)) return false;
    socket.write(kViewerRaiseRequest);
    const bool sent = socket.waitForBytesWritten(kConnectWaitMs);
    socket.disconnectFromServer();
    return sent;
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

}  // namespace qz
