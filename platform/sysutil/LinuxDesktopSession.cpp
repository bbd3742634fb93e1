/*
 * Carries out the desktop-session requests on Linux. Session and system bus calls go through
 * callBus with a bounded wait. The station-as-shell state lives in an autostart desktop entry, and
 * the shell name is kept in the X-Norv-Shell line. Key locks are always refused with notOffered
 * set. The sound check reads the cards list. Only the screen-saver state (inhibitCookie_,
 * inhibited_) persists between calls.
 */
#include "platform/sysutil/DesktopSession.h"

#include "platform/paths/Cp1252.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qz {

namespace {

// The entry keeps the shell name here, UTF-8 encoded, so shellProgram can read back what
// setShellProgram wrote.
constexpr std::string_view kShellKey = "X-Norv-Shell=";
constexpr const char* kDefaultShell = "Explorer.exe";
// A desktop service that does not answer must not hold the station up for long.
constexpr int kBusTimeoutMs = 3000;

QDBusMessage callBus(QDBusConnection& bus, const char* service, const char* path, const char* interface,
    const char* method, const QList<QVariant>& args)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(service, path, interface, method);
    msg.setArguments(args);
    // A blocking call that gives an error reply after kBusTimeoutMs if no answer comes.
    return bus.call(msg, QDBus::Block, kBusTimeoutMs);
}

// Quoting of an Exec argument in a desktop entry.
std::string quoteExecArgument(const std::string& arg)
{
    std::string out = "\"";
    for (char c : arg) {
        // Escapes the characters that stay special inside double quotes in an Exec line, so a"b
        // becomes "a\"b".
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

bool namesStation(std::string_view program)
{
    // The match ignores case under CP1252 upper-casing, so "c:\norv\NorvMon.exe" names the
    // station.
    return cp1252::toUpper(program).find("NORVMON") != std::string::npos;
}

bool writeFileAtomically(const fs::path& file, const std::string& content)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fs::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << content;
        out.flush();
        if (!out) return false;
    }
    // Writing a temporary file and renaming it over the entry means a reader sees either the old
    // entry or the whole new one. If the rename fails, the temporary file is removed.
    fs::rename(tmp, file, ec);
    if (ec) fs::remove(tmp, ec);
    return !ec;
}

} // namespace

LinuxDesktopSession::LinuxDesktopSession(Options options)
    : options_(std::move(options))
{
    // Without a lookup, the real process environment is used.
    if (!options_.env) options_.env = [](const char* name) { return std::getenv(name); };
}

LinuxDesktopSession::~LinuxDesktopSession() = default;

SessionResult LinuxDesktopSession::setScreenSaver(bool on)
{
    // "on" means the screen saver may run. Asking for the state already in effect does nothing and
    // reports success.
    if (on && !inhibited_) return { true, {} };
    if (!on && inhibited_) return { true, {} };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return { false, "screen saver: no session bus, the desktop keeps its setting", true };
    const char* service = "org.freedesktop.ScreenSaver";
    const char* path = "/org/freedesktop/ScreenSaver";
    if (!on) {
        QDBusReply<uint> reply = callBus(bus, service, path, service, "Inhibit",
            { QStringLiteral("norvmon"), QStringLiteral("camera monitoring") });
        if (!reply.isValid()) {
            const QDBusError::ErrorType kind = reply.error().type();
            // These error kinds mean the session has no such service, so the failure is marked
            // notOffered rather than reported at every start.
            const bool absent = kind == QDBusError::ServiceUnknown || kind == QDBusError::UnknownObject
                || kind == QDBusError::UnknownInterface || kind == QDBusError::UnknownMethod;
            return { false,
                "screen saver: the session refused to hold it off: " + reply.error().message().toStdString(),
                absent };
        }
        inhibitCookie_ = reply.value();
        inhibited_ = true;
        return { true, {} };
    }
    QDBusMessage reply = callBus(bus, service, path, service, "UnInhibit", { inhibitCookie_ });
    // The flag is cleared even when the release fails, so the next request to hold the saver off
    // makes a fresh Inhibit call.
    inhibited_ = false;
    if (reply.type() == QDBusMessage::ErrorMessage)
        return { false,
            "screen saver: the session did not take it back: " + reply.errorMessage().toStdString() };
    return { true, {} };
}

SessionResult LinuxDesktopSession::lockCtrlAltDel(bool lock)
{
    if (!lock) return { true, {} };
    return { false, "Ctrl+Alt+Del: a desktop session lets no program lock it", true };
}

SessionResult LinuxDesktopSession::lockSystemKeys(bool lock)
{
    if (!lock) return { true, {} };
    return { false, "system keys: a desktop session lets no program lock them", true };
}

fs::path LinuxDesktopSession::autostartEntry() const
{
    fs::path config;
    // XDG_CONFIG_HOME counts only when it is absolute. With no usable variable and no HOME the
    // path is empty, which setShellProgram reports.
    if (const char* xdg = options_.env("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        config = xdg;
    else if (const char* home = options_.env("HOME"); home && *home)
        config = fs::path(home) / ".config";
    else
        return {};
    return config / "autostart" / "norvmon.desktop";
}

std::string LinuxDesktopSession::shellProgram()
{
    const fs::path entry = autostartEntry();
    std::ifstream in(entry);
    std::string line;
    while (in && std::getline(in, line)) {
        if (line.rfind(kShellKey, 0) != 0) continue;
        std::string value = line.substr(kShellKey.size());
        // The stored UTF-8 is turned back into CP1252, falling back to the raw text when it cannot
        // be. A missing entry or key reads as the default shell.
        return cp1252::fromUtf8(value).value_or(value);
    }
    return kDefaultShell;
}

SessionResult LinuxDesktopSession::setShellProgram(std::string_view program)
{
    const fs::path entry = autostartEntry();
    if (entry.empty()) return { false, "shell program: no home folder to keep the session's start-up in" };
    if (!namesStation(program)) {
        std::error_code ec;
        // Removing an entry that does not exist gives no error, so choosing another shell twice
        // succeeds.
        fs::remove(entry, ec);
        if (ec) return { false, "shell program: cannot remove " + entry.string() + ": " + ec.message() };
        return { true, {} };
    }
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=Norv\n"
         << "Exec=" << quoteExecArgument(options_.stationProgram.string()) << "\n"
         << "X-GNOME-Autostart-enabled=true\n"
         << kShellKey << cp1252::toUtf8(program) << "\n";
    if (!writeFileAtomically(entry, text.str()))
        return { false, "shell program: cannot write " + entry.string() };
    return { true, {} };
}

SessionResult LinuxDesktopSession::exitSystem(ExitKind kind)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return { false, "shut down: no system bus to ask the login manager" };
    QDBusMessage reply = callBus(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
        "org.freedesktop.login1.Manager", kind == ExitKind::ShutDown ? "PowerOff" : "Reboot", { false });
    if (reply.type() == QDBusMessage::ErrorMessage)
        return { false, "shut down: the login manager refused: " + reply.errorMessage().toStdString() };
    return { true, {} };
}

bool LinuxDesktopSession::hasSoundCard()
{
    std::ifstream in(options_.soundCards);
    std::string line;
    while (in && std::getline(in, line)) {
        auto first = line.find_first_not_of(' ');
        // Each card in the list starts with its index number after leading blanks. A list with no
        // such line means no card.
        if (first != std::string::npos && line[first] >= '0' && line[first] <= '9') return true;
    }
    return false;
}

} // namespace qz
