/*
 * Drives the control panel's logic behind a PanelView. Form_Load picks the offline or linked item
 * list from gOffline, marks the panel open in the shared master, server and remote state, and
 * announces it; Form_Unload undoes each of these steps. A click arrives as three events: the press
 * stores a 1-based position, a mouse move clears it, and the click acts on whatever is left, so a
 * press that moves before its release does nothing. In linked form a click sends the item's
 * request, and requestSent then holds the busy state until the wait timer ends it; offline, a
 * click runs the matching local dialog.
 */
#include "station/windows/ctlpanel/FrmCtlPanel.h"

#include "station/core/MasterState.h"
#include "station/core/addressbook/AddressBook.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/commands/ServerRequests.h"
#include "station/core/messages/StationCommands.h"
#include "station/core/snapshot/ServerTables.h"

#include <string_view>

namespace qz::inline station {

// Set before each panel is built. Form_Load reads it only once, so changing it later does not
// switch a panel that is already open.
int16_t gOffline = -1;

namespace {

// 20 000 ms: how long the hourglass stays up after a request when nothing clears it sooner.
constexpr uint32_t kWaitMs = 20000;

const std::vector<PanelItem> kOfflineItems {
    { "Discos", 45, 3, 0 },
    { "Comunicacao", 120, 7, 0 },
    { "Catalogo", 126, 12, 0 },
    { "System", 88, 6, 0 },
};

// Modules, outputs and inputs have no request of their own.
const std::vector<PanelItem> kLinkedItems {
    { "Senhas", 6, 2, 512 },
    { "Discos", 45, 3, 768 },
    { "Comunicacao", 120, 7, 1536 },
    { "Cameras", 30, 1, 256 },
    { "Modulos", 236, 11, 0 },
    { "Saidas", 77, 9, 0 },
    { "Entradas", 81, 5, 0 },
    { "Schedule", 63, 4, 1024 },
    { "System", 88, 6, 1792 },
    { "PTZ", 169, 8, 2304 },
    { "DataHora", 155, 13, 2048 },
};

// An empty std::function is skipped, so an unset dialog makes its item do nothing.
void run(const std::function<void()>& dialog)
{
    if (dialog) dialog();
}

} // namespace

FrmCtlPanel::FrmCtlPanel(PanelView& view, LocalSettingsDialogs dialogs, MosaicControl* tiles, TimerFactory& timers)
    : view_(view)
    , dialogs_(std::move(dialogs))
    , session_(SoloCameraRules { SoloCameraRules::Selected::Untouched, false, false }, tiles)
    , tmWait_(timers.createTimer())
{
    tmWait_->onTimeout = [this] { Tm_Wait_Timer(); };
}

FrmCtlPanel::~FrmCtlPanel()
{
    Form_Unload();
}

void FrmCtlPanel::Form_Load()
{
    if (loaded_) return;
    loaded_ = true;
    // Any value other than -1 counts as linked.
    linked_ = gOffline != -1;
    items_ = linked_ ? kLinkedItems : kOfflineItems;
    view_.showItems(items_);
    storedItem_ = 0;
    // Stopped here and restored in Form_Unload only when linked_ is set, so the two calls always
    // pair up.
    if (linked_) session_.stopCameras();
    gMaster.gCtlPanelDialog = 1;
    gServer.gServerState.panelState = 0;
    gRemote.gPanelRequestBusy = 0;
    sendControlPanelOpened();
}

void FrmCtlPanel::Form_Unload()
{
    if (!loaded_) return;
    loaded_ = false;
    setBusy(false);
    if (linked_) session_.restoreCameras();
    gMaster.gCtlPanelDialog = 0;
    gServer.gServerState.panelState = 1;
    // A linked panel closing because its link ended has no one left to tell.
    if (!linked_ || session_.linkUp()) sendControlPanelClosed();
}

void FrmCtlPanel::ListViewCtlPanel_ItemClick(int position)
{
    storedItem_ = position;
}

void FrmCtlPanel::ListViewCtlPanel_MouseMove()
{
    storedItem_ = 0;
}

void FrmCtlPanel::ListViewCtlPanel_Click()
{
    const int position = storedItem_;
    // Cleared before any check, so a stored position is used at most once.
    storedItem_ = 0;
    // While a request waits (the hourglass) every click is ignored.
    if (!loaded_ || position < 1 || position > static_cast<int>(items_.size())
        || gRemote.gPanelRequestBusy != 0)
        return;
    const PanelItem& item = items_[static_cast<std::size_t>(position - 1)];
    if (linked_) {
        // Items whose request is 0 (Modulos, Saidas, Entradas) do nothing in linked form. The busy
        // state is not set here; it waits for requestSent.
        if (item.request != 0) qzSendPanelRequest(item.request);
        return;
    }
    const std::string_view key = item.key;
    if (key == "Discos") {
        run(dialogs_.disks);
    } else if (key == "Comunicacao") {
        run(dialogs_.communication);
    } else if (key == "Catalogo") {
        // Set to -1 before the dialog opens, because the address book dialog runs in the mode this
        // value holds.
        gAddressBook.gCatEndConnecting = -1;
        run(dialogs_.addressBook);
    } else if (key == "System") {
        run(dialogs_.system);
    }
}

void FrmCtlPanel::requestSent()
{
    if (!loaded_) return;
    setBusy(true);
    // The wait starts only while the panel is loaded, so a request reported after unloading leaves
    // no hourglass behind.
    tmWait_->start(kWaitMs);
}

void FrmCtlPanel::Tm_Wait_Timer()
{
    setBusy(false);
}

void FrmCtlPanel::setBusy(bool busy)
{
    // One rule: the hourglass shows exactly while gPanelRequestBusy is set.
    gRemote.gPanelRequestBusy = busy ? -1 : 0;
    // Every clear stops the timer, so a wait that ends early does not leave its timer running.
    if (!busy) tmWait_->stop();
    view_.setBusy(busy);
}

} // namespace qz::station
