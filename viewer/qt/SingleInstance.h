// The viewer's own local socket: it tells a second viewer that one is running, and brings this
// one to the front when asked (see ViewerInstance.h for the name and the protocol).
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace qz::viewer {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name, QObject* parent = nullptr);

    // True when another viewer owns the socket.
    bool otherInstanceRunning() const;
    // Owns the socket from now on; a socket left behind by a viewer that ended is replaced.
    // False when that failed or another viewer took it meanwhile.
    bool listen();

    // Asks a running viewer to come to the front; false when none answers.
    static bool requestRaise(const QString& name);

signals:
    void raiseRequested();

private:
    void onConnection();

    QString name_;
    QLocalServer server_;
};

} // namespace qz::viewer
