/*
 * Supplies the Qt forms of the station services. QtTimers hands out a timer adapter over QTimer.
 * Programs are launched detached through QProcess. Message boxes are parented to the open modal
 * window, or else to the main window. Screens are queried for colour depth and for the station
 * screen's size. The launch helper returns a process id, which QtProgramStarter reduces to started
 * or not.
 */
#include "station/windows/QtServices.h"

#include "platform/messaging/QtWindow.h"
#include "station/windows/StationScreen.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTimer>

namespace qz::inline station {

namespace {

class QtTimer final : public Timer {
public:
    QtTimer()
    {
        // A precise timer keeps millisecond intervals instead of the coarse rounding Qt applies by
        // default.
        timer_.setTimerType(Qt::PreciseTimer);
        // onTimeout is read at each tick, so it may be set or replaced after construction; while
        // it is empty a tick does nothing.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (onTimeout) onTimeout();
        });
    }
    void start(uint32_t intervalMs) override { timer_.start(static_cast<int>(intervalMs)); }
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }
    uint32_t interval() const override { return static_cast<uint32_t>(timer_.interval()); }

private:
    QTimer timer_;
};

} // namespace

std::unique_ptr<Timer> QtTimers::createTimer()
{
    return std::make_unique<QtTimer>();
}

int64_t startDetachedProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& environment)
{
    // A relative path is refused at once and returns 0, the same as a failed start.
    if (!program.is_absolute()) return 0;
    QProcess process;
    process.setProgram(QString::fromStdString(program.string()));
    QStringList list;
    for (const auto& a : args)
        list << QString::fromStdString(a);
    process.setArguments(list);
    // Without extra variables the child inherits the environment unchanged. With any, the whole
    // system environment is copied and the given names are added or overwritten; for example, a
    // pair {"LANG","C"} replaces an existing LANG.
    if (!environment.empty()) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : environment)
            variables.insert(QString::fromStdString(name), QString::fromStdString(value));
        process.setProcessEnvironment(variables);
    }
    qint64 pid = 0;
    // Detached: the child runs on independently and is not waited for.
    if (!process.startDetached(&pid)) return 0;
    return pid;
}

bool QtProgramStarter::startDetached(
    const std::filesystem::path& program, const std::vector<std::string>& args)
{
    return startDetachedProgram(program, args) != 0;
}

int QtMessageBoxes::msgBoxTitled(const std::string& text, uint32_t style, const std::string& titleUtf8)
{
    // A box raised while another modal dialog is open is parented to that dialog, so it stacks
    // above it. Otherwise it uses the registered main window, which is null before that window
    // exists.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = stationMainWindow();
    return execMessageBox(owner, titleUtf8, text, style);
}

int windowScreenDepth(QZ_HWND deviceContext)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // A top-level widget moves the choice off the primary screen only when its native handle
    // equals the given one. A zero handle matches none, and when several widgets match, the last
    // one wins.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (deviceContext != 0 && widgetHandle(w) == deviceContext && w->screen()) screen = w->screen();
    // 24 when there is no primary screen.
    return screen ? screen->depth() : 24;
}

std::optional<DisplayArea> stationScreenSize()
{
    const QScreen* screen = stationScreen();
    if (!screen) return std::nullopt;
    // Uses the full geometry rather than the available area, so space taken by panels or taskbars
    // is counted.
    return DisplayArea { screen->geometry().width(), screen->geometry().height() };
}

} // namespace qz::station
