/*
 * Holds the link engine's redial timer and event window. TmRedial gives one station timer, made at
 * first use and wired to TmRedial_Timer, only while enableRedialTimer(true) holds. Otherwise it
 * gives a timer that ignores every call. linkWindow prefers the window given to setLinkWindow.
 */
#include "station/core/link/LinkEngine.h"

#include "station/core/FrmMaster.h"
#include "station/core/StationServices.h"
#include "station/core/link/Connecting.h"

#include <memory>

namespace qz::inline station {

namespace {

QZ_HWND gLinkWindow = 0;
bool gRedialEnabled = false;
std::unique_ptr<Timer> gTmRedial;

class IdleTimer final : public Timer {
public:
    void start(uint32_t) override { }
    void stop() override { }
    bool active() const override { return false; }
    uint32_t interval() const override { return 0; }
};

} // namespace

Timer& TmRedial()
{
    // Shared by every call made while disabled, so callers can start or stop it without a null
    // check.
    static IdleTimer idle;
    if (!gRedialEnabled) return idle;
    // Made at its first use, from the window system the station runs on by then.
    if (!gTmRedial) {
        gTmRedial = createStationTimer();
        gTmRedial->onTimeout = [] { TmRedial_Timer(); };
    }
    return *gTmRedial;
}

void enableRedialTimer(bool enabled)
{
    gRedialEnabled = enabled;
    if (enabled) return;
    if (gTmRedial) gTmRedial->stop();
    // Dropped so that enabling again makes a new timer.
    gTmRedial.reset();
}

void setLinkWindow(QZ_HWND window)
{
    gLinkWindow = window;
}

QZ_HWND linkWindow()
{
    // 0 means no window was set. Without a FrmMaster instance, 0 is returned.
    if (gLinkWindow != 0) return gLinkWindow;
    FrmMaster* master = FrmMaster::instance();
    return master ? master->window() : 0;
}

} // namespace qz::station
