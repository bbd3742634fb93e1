// The one running viewer: a lock held for the process's life makes a viewer the one, and that
// viewer then owns the channel's socket, through which the station brings it to the front (see
// shared/qt/ViewerChannel.h). Two viewers started together cannot both take it.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace qz::viewer {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name`: the channel's socket name; the lock lies beside the socket.
    explicit SingleInstance(QString name, QObject* parent = nullptr);

    // Takes the lock, then the socket (a socket file left by a viewer that ended is replaced).
    // False when another viewer holds the lock; this process is then not the viewer.
    bool claim();
    // Gives up the socket and the lock, as the end of the object does: for an end that destroys
    // nothing.
    void release();
    // Whether the socket answers: the station can reach this viewer.
    bool listening() const { return server_.isListening(); }

signals:
    void raiseRequested();

private:
    void onConnection();

    QString name_;
    QLockFile lock_;
    QLocalServer server_;
};

} // namespace qz::viewer
