// The control panel FrmCtlPanel: with no link up the station's own settings dialogs, with a link
// up the connected server's configuration items, each asked for with a configuration request.
// This is its logic; the Qt view shows the items as large icons and passes the list's events in.
#pragma once

#include "station/core/Timer.h"
#include "station/windows/solocamera/SoloCameraSession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qz::inline station {

struct PanelItem {
    const char* key;
    int text; // string-table number of its caption
    int icon; // 1..13 in the panel's image list
    int16_t request; // configuration item (command 48); 0: a local dialog, or nothing
};

// The station's own settings dialogs, each modal; an empty one is not offered any action.
struct LocalSettingsDialogs {
    std::function<void()> disks; // FrmCfgDisk
    std::function<void()> communication; // FrmSetCommEstacao
    std::function<void()> addressBook; // FrmCatEnd, in the mode of gCatEndConnecting
    std::function<void()> system; // FrmSystem
};

class PanelView {
public:
    virtual ~PanelView() = default;
    virtual void showItems(const std::vector<PanelItem>& items) = 0;
    // The hourglass on the panel and the main window while a request waits.
    virtual void setBusy(bool busy) = 0;
};

// -1 when the panel opens with no link up (its local form), else 0; set by its opener.
extern int16_t gOffline;

class FrmCtlPanel {
public:
    FrmCtlPanel(PanelView& view, LocalSettingsDialogs dialogs, MosaicControl* tiles, TimerFactory& timers);
    ~FrmCtlPanel(); // unloads when still loaded

    void Form_Load();
    void Form_Unload();
    bool loaded() const { return loaded_; }
    bool linked() const { return linked_; }

    // The list's events: an item clicked (position 1..), the mouse moved, the click.
    void ListViewCtlPanel_ItemClick(int position);
    void ListViewCtlPanel_MouseMove();
    void ListViewCtlPanel_Click();
    // qzSendPanelRequest sent a request: the hourglass and the wait.
    void requestSent();
    void Tm_Wait_Timer();

    const std::vector<PanelItem>& items() const { return items_; }
    Timer& Tm_Wait() { return *tmWait_; }

private:
    void setBusy(bool busy);

    PanelView& view_;
    LocalSettingsDialogs dialogs_;
    SoloCameraSession session_;
    std::unique_ptr<Timer> tmWait_;
    std::vector<PanelItem> items_;
    int storedItem_ = 0;
    bool loaded_ = false;
    bool linked_ = false;
};

} // namespace qz::station
