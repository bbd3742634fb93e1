// What the station asks of the user's desktop session: screen saver, key locks, the program the
// session starts, shutting down, sound. The Linux form does what a desktop session lets a
// program do and says what it could not; tests install a fake.
#pragma once

#include "platform/paths/Paths.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qz {

struct SessionResult {
    bool done = false;
    std::string note; // what could not be done, and why
    // The session simply does not offer it (no bus, no such service, not allowed to programs):
    // worth a debug line, not a message at every start.
    bool notOffered = false;
};

enum class ExitKind { ShutDown, Restart };

class DesktopSession {
public:
    virtual ~DesktopSession() = default;
    virtual SessionResult setScreenSaver(bool on) = 0;
    virtual SessionResult lockCtrlAltDel(bool lock) = 0;
    virtual SessionResult lockSystemKeys(bool lock) = 0;
    // The program the session starts as its shell, as last made so.
    virtual std::string shellProgram() = 0;
    virtual SessionResult setShellProgram(std::string_view program) = 0;
    virtual SessionResult exitSystem(ExitKind kind) = 0;
    virtual bool hasSoundCard() = 0;
};

// The Linux form:
// - the screen saver is inhibited through the session bus (org.freedesktop.ScreenSaver);
// - no program may lock Ctrl+Alt+Del or the system keys in a desktop session: reported;
// - the station as shell is an autostart entry of the user's session ($XDG_CONFIG_HOME or
//   ~/.config, autostart/norvmon.desktop) starting the station program beside this one; any
//   other shell removes that entry, and without it the shell reads "Explorer.exe";
// - shut down and restart are asked of the login manager on the system bus;
// - a sound card is a card listed in /proc/asound/cards.
class LinuxDesktopSession : public DesktopSession {
public:
    struct Options {
        EnvLookup env;
        fs::path stationProgram; // started by the autostart entry
        fs::path soundCards = "/proc/asound/cards";
    };
    explicit LinuxDesktopSession(Options options);
    ~LinuxDesktopSession() override;

    SessionResult setScreenSaver(bool on) override;
    SessionResult lockCtrlAltDel(bool lock) override;
    SessionResult lockSystemKeys(bool lock) override;
    std::string shellProgram() override;
    SessionResult setShellProgram(std::string_view program) override;
    SessionResult exitSystem(ExitKind kind) override;
    bool hasSoundCard() override;

    fs::path autostartEntry() const;

private:
    Options options_;
    uint32_t inhibitCookie_ = 0;
    bool inhibited_ = false;
};

// The session the C routines use: at first use a LinuxDesktopSession for the real environment.
std::shared_ptr<DesktopSession> desktopSession();
// Returns the previous one.
std::shared_ptr<DesktopSession> setDesktopSession(std::shared_ptr<DesktopSession> session);

// Where the C routines send the notes of what could not be done (stderr until one is set).
using SessionReporter = std::function<void(std::string_view note)>;
SessionReporter setSessionReporter(SessionReporter reporter);

} // namespace qz
