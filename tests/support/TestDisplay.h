// What the process tests need to watch real programs: a bounded wait on a condition that another
// process brings about, and an X display of their own (Xvfb) driven with xdotool.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <functional>

namespace qz::test {

// Polls until the condition holds, at most limitMs: the subprocesses run on their own clocks.
// The test's own events are handled meanwhile, so a QProcess in the condition sees its child's
// end at once rather than at the next blocking wait.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 60000)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        if (done()) return true;
        if (waited.elapsed() > limitMs) return false;
        QThread::msleep(20);
    }
}

// An Xvfb of its own, ended with the object. It never resets: an X server resets when its last
// client leaves, and closes every client it accepted meanwhile, so a program that connected just
// as an xdotool call ended would be told it could not connect. Its display number is taken from
// a range kept for these tests and held by a lock file until the server has ended: a number that
// Xvfb picks itself (-displayfd alone) may be one another server gave up a moment ago and is
// still tearing down, and that server's last clean-up then removes the new server's socket file.
class TestDisplay {
public:
    TestDisplay() = default;
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;
    ~TestDisplay() { stop(); }

    // size as Xvfb takes it, e.g. "1024x768x24"; with secondSize, a display of two X screens
    // (each a desktop of its own). False when no server came up and answered.
    bool start(const QString& size, const QString& secondSize = {})
    {
        secondSize_ = secondSize;
        static std::atomic<unsigned> next { 0 };
        const unsigned first = static_cast<unsigned>(::getpid()) * 7u + next.fetch_add(1) * 13u;
        for (unsigned tried = 0; tried < kCount; ++tried) {
            const int number = kFirst + static_cast<int>((first + tried) % kCount);
            if (!lock(number)) continue;
            if (serve(number, size)) return true;
            stop();
        }
        return false;
    }
    const QString& name() const { return name_; }

    // What xdotool prints, trimmed; empty when it fails.
    QString xdotool(const QStringList& args) const
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", name_);
        tool.setProcessEnvironment(env);
        tool.start("xdotool", args);
        tool.waitForFinished(60000);
        return tool.exitCode() == 0 ? QString::fromUtf8(tool.readAllStandardOutput()).trimmed() : QString();
    }

    // Ends the server under its clients, as the end of a desktop session or a crash of the server
    // does.
    void end() { stop(); }

private:
    static constexpr int kFirst = 640;
    static constexpr unsigned kCount = 256;

    bool lock(int number)
    {
        const QString path = QDir::temp().filePath(QString("norv-test-display-%1.lock").arg(number));
        lock_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock_ >= 0 && ::flock(lock_, LOCK_EX | LOCK_NB) == 0) return true;
        if (lock_ >= 0) ::close(lock_);
        lock_ = -1;
        return false;
    }
    // Starts the server on the number and waits until a client reaches it. A number that another
    // user's server holds makes Xvfb end at once.
    bool serve(int number, const QString& size)
    {
        const QString display = ":" + QString::number(number);
        xvfb_.setProcessChannelMode(QProcess::SeparateChannels);
        QStringList args { display, "-displayfd", "1", "-screen", "0", size };
        if (!secondSize_.isEmpty()) args += { "-screen", "1", secondSize_ };
        args += { "-nolisten", "tcp", "-noreset" };
        xvfb_.start("Xvfb", args);
        if (!xvfb_.waitForStarted(60000)) return false;
        QElapsedTimer waited;
        waited.start();
        while (!xvfb_.canReadLine() && xvfb_.state() == QProcess::Running && waited.elapsed() < 60000)
            xvfb_.waitForReadyRead(100);
        if (!xvfb_.canReadLine()) return false;
        name_ = display;
        if (xdotool({ "getdisplaygeometry" }).isEmpty()) {
            name_.clear();
            return false;
        }
        return true;
    }
    void stop()
    {
        if (xvfb_.state() != QProcess::NotRunning) {
            xvfb_.terminate();
            if (!xvfb_.waitForFinished(30000)) {
                xvfb_.kill();
                xvfb_.waitForFinished(30000);
            }
        }
        name_.clear();
        if (lock_ >= 0) ::close(lock_); // the number is free again only once its server has ended
        lock_ = -1;
    }

    QProcess xvfb_;
    QString name_;
    QString secondSize_;
    int lock_ = -1;
};

} // namespace qz::test
