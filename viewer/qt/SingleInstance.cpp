#include "viewer/qt/SingleInstance.h"

#include "viewer/ViewerInstance.h"

#include <QLocalSocket>

namespace qz::viewer {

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
    // Listening replaces a socket file of the same name, so a running viewer is asked first.
    if (otherInstanceRunning()) return false;
    // Nobody answers: a socket file left behind is a viewer that ended.
    QLocalServer::removeServer(name_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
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

} // namespace qz::viewer
