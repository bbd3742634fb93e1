// The C routines: thin calls into the C++ side, with the process's path table and session.
#include "platform/sysutil/qzMSC32.h"

#include "platform/sysutil/DesktopSession.h"
#include "platform/sysutil/SystemUtility.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace qz {

namespace {

// Off unless QT_LOGGING_RULES="norv.session.debug=true".
Q_LOGGING_CATEGORY(lcSession, "norv.session", QtInfoMsg)

std::mutex gSessionMutex;
// The session every C routine goes through. desktopSession creates it on first use and
// setDesktopSession replaces it, both under gSessionMutex.
std::shared_ptr<DesktopSession> gSession;
// When set, it takes the notes of failed session calls; when empty, report logs or prints them
// itself.
SessionReporter gReporter;

void report(const SessionResult& r)
{
    // Only a failed result that carries a note is reported. The reporter is copied under the lock
    // and called after the lock is released, so a reporter that calls setSessionReporter or
    // desktopSession does not block on the same mutex.
    if (r.done || r.note.empty()) return;
    SessionReporter reporter;
    {
        std::lock_guard lock(gSessionMutex);
        reporter = gReporter;
    }
    // Notes for something the session does not offer go to the norv.session debug category, which
    // is off by default. Any other failure goes to stderr.
    if (reporter)
        reporter(r.note);
    else if (r.notOffered)
        qCDebug(lcSession, "%s", r.note.c_str());
    else
        std::fprintf(stderr, "norv: %s\n", r.note.c_str());
}

// Gives the 1 or 0 answer of the C routines, reporting a failure first.
int16_t outcome(const SessionResult& r)
{
    report(r);
    return r.done ? 1 : 0;
}

// Copies text into a buffer of the given size, cut to fit, ended by a zero character.
void copyOut(char* buffer, std::size_t size, std::string_view text)
{
    // At most size - 1 bytes are copied, so the zero always fits. For example, a 70-character name
    // in a 64-byte buffer keeps 63 characters and puts the zero at index 63.
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace

std::shared_ptr<DesktopSession> desktopSession()
{
    std::lock_guard lock(gSessionMutex);
    // Built lazily, so a test can install its own session with setDesktopSession before any
    // routine runs. It uses the norvmon program beside the executable and the kernel's sound card
    // list.
    if (!gSession)
        gSession = std::make_shared<LinuxDesktopSession>(
            LinuxDesktopSession::Options { nullptr, executableDir() / "norvmon", "/proc/asound/cards" });
    return gSession;
}

std::shared_ptr<DesktopSession> setDesktopSession(std::shared_ptr<DesktopSession> session)
{
    std::lock_guard lock(gSessionMutex);
    // After the swap, session holds the previous value, which is returned. The old session lives
    // on while any caller still holds it.
    std::swap(gSession, session);
    return session;
}

SessionReporter setSessionReporter(SessionReporter reporter)
{
    std::lock_guard lock(gSessionMutex);
    // As with the session: the previous reporter is handed back.
    std::swap(gReporter, reporter);
    return reporter;
}

} // namespace qz

extern "C" {

int16_t _qzInitiate_Msc(int32_t)
{
    // The argument is ignored. Building the path table here spares the other routines a first-call
    // delay.
    qz::processPaths();
    return 1;
}

int16_t _qzScreenSaver_Msc(int32_t on)
{
    return qz::outcome(qz::desktopSession()->setScreenSaver(on != 0));
}

int64_t _qzGetMemoryPhysycs_Msc(int32_t)
{
    return qz::physicalMemory();
}

int16_t _qzCtrlAltDel_Msc(int32_t lock)
{
    return qz::outcome(qz::desktopSession()->lockCtrlAltDel(lock != 0));
}

int16_t _qzKeys_Msc(int32_t lock)
{
    return qz::outcome(qz::desktopSession()->lockSystemKeys(lock != 0));
}

int16_t _qzChangeResolution_Msc(int32_t width, int32_t height)
{
    return qz::setStationDisplayArea(width, height) ? 1 : 0;
}

int16_t _qzGetBitsColor_Msc(QZ_HWND deviceContext)
{
    return static_cast<int16_t>(qz::colourDepth(deviceContext));
}

int16_t _qzExitWindows_Msc(int32_t how)
{
    // Any other value answers 0 without asking the session.
    if (how != 1 && how != 2) return 0;
    return qz::outcome(
        qz::desktopSession()->exitSystem(how == 1 ? qz::ExitKind::ShutDown : qz::ExitKind::Restart));
}

int16_t _qzGetNameComputer_Msc(char* buffer)
{
    if (!buffer) return 0;
    const std::string name = qz::computerName();
    if (name.empty()) return 0;
    // 64 is the buffer size promised in qzMSC32.h.
    qz::copyOut(buffer, 64, name);
    return 1;
}

int16_t _qzCriptSenha_Msc(const char* password, char* output)
{
    if (!password || !output) return 0;
    const auto hash = qz::hashPassword(
        password, qz::passwordSaltFromEnvironment([](const char* n) { return std::getenv(n); }));
    // Exactly 15 bytes are written and no zero follows.
    std::memcpy(output, hash.data(), hash.size());
    return 1;
}

int64_t _qzGetDiskSpace_Msc(const char* drive, int32_t kind)
{
    if (!drive) return 0;
    return qz::diskSpace(*qz::processPaths(), drive, kind);
}

int64_t _qzGetDirSpace_Msc(const char* folder)
{
    if (!folder) return 0;
    auto path = qz::nativePath(*qz::processPaths(), folder);
    // A name the path table cannot translate counts as 0, the same as a missing folder.
    return path ? qz::dirSpace(*path) : 0;
}

int32_t _qzCreateFile_Msc(const char* fileName, int32_t disposition, int32_t* error)
{
    int32_t err = 0;
    int32_t fd = -1;
    // Every failure leaves fd at -1, and only err tells the cases apart.
    if (!fileName) {
        err = qz::winerr::InvalidName;
    } else if (auto path = qz::nativePath(*qz::processPaths(), fileName)) {
        fd = qz::createFile(*path, disposition, err);
    } else {
        // Windows tells an unknown drive or share from a name it cannot hold.
        const std::string_view name(fileName);
        const bool onDrive = name.size() >= 2 && name[1] == ':';
        const bool unknownDrive = onDrive && !qz::processPaths()->driveRoot(name[0]);
        const bool share
            = name.size() >= 2 && (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/');
        // For example, "Q:\x" with Q unmapped and "\\host\share\x" both give 3, while "C:\a" with
        // C mapped that still fails to translate gives 123.
        err = (unknownDrive || share) ? qz::winerr::PathNotFound : qz::winerr::InvalidName;
    }
    // error may be null; the descriptor is returned either way.
    if (error) *error = err;
    return fd;
}

int16_t _qzCloseHandle_Msc(int32_t handle)
{
    // Negative values are refused; any other value goes to close, so this answers 1 for any open
    // descriptor.
    if (handle < 0) return 0;
    return ::close(handle) == 0 ? 1 : 0;
}

int16_t _qzGetAppWin_Msc(char* buffer)
{
    if (!buffer) return 0;
    // The shell program is cut to 255 characters.
    qz::copyOut(buffer, 256, qz::desktopSession()->shellProgram());
    return 1;
}

int16_t _qzPutAppWin_Msc(const char* program)
{
    if (!program) return 0;
    return qz::outcome(qz::desktopSession()->setShellProgram(program));
}

int16_t _qzIsSoundCard_Msc(void)
{
    return qz::desktopSession()->hasSoundCard() ? 1 : 0;
}

} // extern "C"
