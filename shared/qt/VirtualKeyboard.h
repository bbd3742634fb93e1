// The on-screen keyboard that the logon window opens when the server asks for it.
//
// The program is a setting: the environment variable NORV_OSK holds its command line (an
// absolute path, then its arguments); without it the keyboard is "/usr/bin/onboard". The
// keyboard is closed by ending the process it started, never by looking for a window.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

namespace qz {

class VirtualKeyboard : public QObject {
public:
    // `command`: program path and arguments, as NORV_OSK holds them.
    explicit VirtualKeyboard(QString command = configuredCommand(), QObject* parent = nullptr);
    ~VirtualKeyboard() override;

    // Starts the keyboard unless it is already running; false when it cannot be started (no
    // such program, a path that is not absolute, exec failed).
    bool open();
    // Ends the keyboard this object started; nothing when it is not running.
    void close();
    bool isOpen() const;

    static QString configuredCommand();

private:
    QString command_;
    QProcess* process_ = nullptr;
};

// The program's keyboard (one per program). Open reports a failure to start to its caller.
bool qzOpenVirtualKeyboard();
void qzCloseVirtualKeyboard();

} // namespace qz
