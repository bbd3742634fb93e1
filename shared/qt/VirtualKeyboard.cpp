/*
 * Runs an on-screen keyboard as a child process started from a command line. One keyboard for the
 * whole program is made the first time it is asked for and belongs to the application object. open
 * starts the process at most once at a time and reports whether the start succeeded; close stops
 * it, first asking and then forcing, and the destructor closes it.
 */
#include "shared/qt/VirtualKeyboard.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>

namespace qz {

VirtualKeyboard::VirtualKeyboard(QString command, QObject* parent)
    : QObject(parent)
    , command_(std::move(command))
{
}

VirtualKeyboard::~VirtualKeyboard()
{
    close();
}

QString VirtualKeyboard::configuredCommand()
{
    const QString setting
        = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORV_OSK")).trimmed();
    // An unset NORV_OSK, or one holding only spaces, gives the default command.
    return setting.isEmpty() ? QStringLiteral("/usr/bin/onboard") : setting;
}

bool VirtualKeyboard::open()
{
    // An open keyboard is not started a second time.
    if (isOpen()) return true;
    QStringList args = QProcess::splitCommand(command_);
    if (args.isEmpty()) return false;
    const QString program = args.takeFirst();
    // Started by its absolute path only, never looked up through PATH.
    if (!QDir::isAbsolutePath(program)) return false;
    // Removes a process that has already ended before making the new one.
    delete process_;
    process_ = new QProcess(this);
    process_->setProgram(program);
    process_->setArguments(args);
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    // NotOpen opens no pipes to the child, and ForwardedChannels sends its output to this
    // program's own output and error streams.
    process_->start(QIODevice::NotOpen);
    // Returns as soon as the exec has succeeded or failed.
    if (!process_->waitForStarted(5000)) {
        delete process_;
        process_ = nullptr;
        return false;
    }
    return true;
}

void VirtualKeyboard::close()
{
    if (!process_) return;
    // Asks the process to end, kills it if it is still running after two seconds, then waits up to
    // two seconds more. The process object is deleted whether or not it ended.
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(2000)) {
            process_->kill();
            process_->waitForFinished(2000);
        }
    }
    delete process_;
    process_ = nullptr;
}

bool VirtualKeyboard::isOpen() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

namespace {

VirtualKeyboard* programKeyboard()
{
    // Owned by the application object, so the keyboard ends with the program at the latest.
    static QPointer<VirtualKeyboard> keyboard;
    // Returns null before the application object exists or after it is gone; the QPointer turns
    // null when the application deletes the keyboard, so a later call makes a new one only while
    // an application exists.
    if (!keyboard && QCoreApplication::instance())
        keyboard = new VirtualKeyboard(VirtualKeyboard::configuredCommand(), QCoreApplication::instance());
    return keyboard;
}

} // namespace

bool qzOpenVirtualKeyboard()
{
    VirtualKeyboard* k = programKeyboard();
    return k && k->open();
}

void qzCloseVirtualKeyboard()
{
    if (VirtualKeyboard* k = programKeyboard()) k->close();
}

} // namespace qz
