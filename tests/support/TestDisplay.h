// What the process tests need to watch real programs: a bounded wait on a condition that another
// process brings about, and an X display of their own (Xvfb) driven with xdotool.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

namespace qz::test {

// Polls until the condition holds, at most limitMs: the subprocesses run on their own clocks.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 60000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs) return false;
        QThread::msleep(50);
    }
    return true;
}

// An Xvfb on a display number it picks itself (other displays may run on the machine), ended
// with the object.
class TestDisplay {
public:
    TestDisplay() = default;
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;
    ~TestDisplay()
    {
        xvfb_.terminate();
        xvfb_.waitForFinished(60000);
    }

    // size as Xvfb takes it, e.g. "1024x768x24"; false when the server did not come up.
    bool start(const QString& size)
    {
        xvfb_.start("Xvfb", { "-displayfd", "1", "-screen", "0", size, "-nolisten", "tcp" });
        if (!xvfb_.waitForStarted(60000)) return false;
        if (!waitUntil([&] {
                xvfb_.waitForReadyRead(50);
                return xvfb_.canReadLine() || xvfb_.state() != QProcess::Running;
            }))
            return false;
        if (!xvfb_.canReadLine()) return false;
        name_ = ":" + QString::fromUtf8(xvfb_.readLine()).trimmed();
        return true;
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

private:
    QProcess xvfb_;
    QString name_;
};

} // namespace qz::test
