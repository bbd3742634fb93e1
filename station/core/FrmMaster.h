// The life cycle of the station's main window FrmMaster: the display checks and the hook of the
// transport window procedure (Form_Initialize), the initial state (Form_Load), the one-time start
// of the station's work (Form_Activate) and the orderly end (qzStopApplication, Form_Unload).
// The window itself is a thin view behind MasterView.
#pragma once

#include "platform/messaging/qzmsg.h"
#include "station/core/Timer.h"

#include <memory>
#include <optional>
#include <utility>

namespace qz::inline station {

class MasterView {
public:
    virtual ~MasterView() = default;
    // Of the screen the window is on.
    virtual int twipsPerPixel() const = 0;
    virtual int screenWidthPixels() const = 0;
    virtual int screenHeightPixels() const = 0;
    // The window's handle: its place in the window-procedure chain and its device context.
    virtual QZ_HWND handle() = 0;
    // Position and size in twips.
    virtual void placeWindow(int left, int top, int width, int height) = 0;
    // The top-left corner of the display's second screen in twips; nothing with one screen.
    virtual std::optional<std::pair<int, int>> secondScreenOrigin() const { return std::nullopt; }
    virtual void showSplash() = 0; // FrmAbertura, modal; it closes itself
    virtual void disableAndHide() = 0;
    virtual void endProgram() = 0; // leaves the event loop; the process then ends
};

class FrmMaster {
public:
    explicit FrmMaster(MasterView& view);
    ~FrmMaster();
    FrmMaster(const FrmMaster&) = delete;
    FrmMaster& operator=(const FrmMaster&) = delete;

    // The one main window, while it exists.
    static FrmMaster* instance();

    // false: the program ends after the message shown (display not usable).
    bool Form_Initialize();
    void Form_Load();
    // Only the first activation does anything; false when it ended the program (no memory) or
    // the station was ended while it ran (a stop signal read by one of its modal windows).
    bool Form_Activate();
    // Stops recording and the transports, unhooks the window procedure, frees the buffers,
    // clears the running mark, logs the end and backs up the station files. Runs once.
    void qzStopApplication();
    // Ends the program in order. Runs once. In DVR mode the machine then powers off.
    void Form_Unload();
    // Asked to end by a signal (an administrator's kill, a service manager, the system's own
    // shut-down): the same orderly end, leaving the machine on.
    void unloadOnSignal();

    Timer& TmTimerComm() { return *tmTimerComm_; }
    // The window the transports post their events to.
    QZ_HWND window() { return view_.handle(); }

private:
    bool ended() const { return stopped_ || unloaded_; }
    void placeOnStationScreen();
    void stopLinks();
    bool allocateBuffers();
    void showDiskPanel();

    MasterView& view_;
    std::unique_ptr<Timer> tmTimerComm_;
    QZ_HWND hooked_ = 0;
    bool stopped_ = false;
    bool unloaded_ = false;
    bool signalled_ = false;
};

} // namespace qz::station
