/*
 * Keeps the state of the top bar's two button rows, the general commands and the
 * About/Minimise/Exit row, and acts on their clicks. The constructor fills both rows and sets
 * their enabled and pressed flags once, from the link and the DVR mode. A click arrives as a bar
 * and a 1-based position and is ignored when out of range or disabled. Otherwise the bar closes
 * and the matching link or station hook runs. Connecting and disconnecting go through global
 * station hooks, not through the links.
 */
#include "station/windows/toolbars/FrmToolBarHorizontal.h"

#include "station/core/LinkState.h"
#include "station/core/StationConfig.h"
#include "station/core/StationHooks.h"
#include "station/core/StationText.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/addressbook/AddressBook.h"

namespace qz::inline station {

namespace {

bool linkUp()
{
    // The station counts as linked when the network count is above zero or the modem flag is -1.
    return gLink.gNetConnection > 0 || gLink.gModemConnected == -1;
}

bool modemConfigured()
{
    return gStationConfig.comm.modem != 0;
}

void hook(const std::function<void()>& f)
{
    // An empty hook is skipped, so an unfilled link does nothing instead of throwing
    // std::bad_function_call.
    if (f) f();
}

} // namespace

FrmToolBarHorizontal::FrmToolBarHorizontal(HorizontalBarLinks links, BarView* view)
    : links_(std::move(links))
    , view_(view)
{
    // Positions are 1-based in the order of add, and separators take one too: on the main row Chat
    // is 6 and Dial 7, and on the special row Exit is 4.
    main_.add({ "SP1", ButtonKind::Separator, 0, {} });
    main_.add({ "CtlPanel", ButtonKind::Plain, 2, stationText(1008) });
    main_.add({ "CtlLog", ButtonKind::Plain, 4, stationText(1011) });
    main_.add({ "CtlView", ButtonKind::Plain, 5, stationText(1017) });
    main_.add({ "SP2", ButtonKind::Separator, 0, {} });
    main_.add({ "Chat", ButtonKind::Plain, 9, stationText(1022) });
    main_.add({ "Dial", ButtonKind::Check, 8, stationText(1021) });
    special_.add({ "About", ButtonKind::Plain, 6, stationText(1010) });
    special_.add({ "SP1", ButtonKind::Separator, 0, {} });
    special_.add({ "Minimize", ButtonKind::Plain, 10, stationText(1035) });
    special_.add({ "Exit", ButtonKind::Plain, 1, stationText(1001) });

    // Chat is enabled only when a link is up at load. With a link, the panel, log and viewer
    // buttons and About are disabled, and Dial shows pressed.
    main_.find("Chat")->enabled = false;
    if (linkUp()) {
        for (const char* key : { "CtlPanel", "CtlLog", "CtlView" })
            main_.find(key)->enabled = false;
        main_.find("Dial")->pressed = true;
        main_.find("Chat")->enabled = true;
        special_.find("About")->enabled = false;
    }
    // Minimise is disabled when the DVR mode holds -1.
    if (gStationConfig.dvrMode == -1) special_.find("Minimize")->enabled = false;
}

void FrmToolBarHorizontal::click(HorizontalToolbar bar, int position)
{
    if (bar == HorizontalToolbar::Horizontal)
        ToolbarHorizontal_ButtonClick(position);
    else
        ToolbarHorizontalSpecial_ButtonClick(position);
}

void FrmToolBarHorizontal::ToolbarHorizontal_ButtonClick(int position)
{
    if (!main_.valid(position) || !main_.at(position).enabled) return;
    // click returns the button's state after the toggle, and connectOrDisconnect decides from that
    // value.
    const bool pressed = main_.click(position);
    const std::string key = main_.at(position).key;
    // The view redraws and the bar closes before the command runs, so every window it opens
    // appears with the bar already closed.
    changed();
    closeBar();
    // linked is the state before the panel opens, while the later linkUp calls read the link again
    // after the hooks have run.
    const bool linked = linkUp();

    if (key == "CtlPanel") {
        // With a modem configured and no link, the modem is finished before the control panel
        // opens. It is started again with 1 afterwards, but only if there is still no link.
        if (modemConfigured() && !linkUp()) hook(gStationHooks.finishModem);
        if (links_.showControlPanel) links_.showControlPanel(linked);
        if (modemConfigured() && !linkUp() && gStationHooks.startModem) gStationHooks.startModem(1);
    } else if (key == "CtlLog") {
        hook(links_.showEventLog);
    } else if (key == "CtlView") {
        if (links_.viewer) openViewer(*links_.viewer);
    } else if (key == "Chat") {
        // Chat opens only when the account check grants RightChat; a refusal opens nothing.
        if (qzCheckUserAccount(AccountRightMode, AccountMessageModeless, RightChat, {}, {}) == AccountAllowed)
            hook(links_.showChat);
    } else if (key == "Dial") {
        connectOrDisconnect(pressed);
    }
}

// The button's state after the click decides: pressed connects, released disconnects. Its state
// was set when the bar loaded; when a link came or went since, the click has only brought the
// button in step with the link: a call that came in is never hung up from a button that showed
// no link, and a link already down is not dialled again from a button that showed one.
void FrmToolBarHorizontal::connectOrDisconnect(bool pressed)
{
    if (pressed == linkUp()) return;
    if (!pressed) {
        // A link of kind 1 is hung up as a modem call; any other kind disconnects the network.
        hook(gLink.gLinkKind == 1 ? gStationHooks.hangupModem : gStationHooks.disconnectNetwork);
        return;
    }
    // The address book hook's result decides what follows: true opens the connection monitor,
    // while false or a missing hook hangs up the modem.
    gAddressBook.gCatEndConnecting = 0;
    const bool connecting = gStationHooks.showAddressBook && gStationHooks.showAddressBook();
    if (connecting)
        hook(gStationHooks.showConnectionMonitor);
    else
        hook(gStationHooks.hangupModem);
}

void FrmToolBarHorizontal::ToolbarHorizontalSpecial_ButtonClick(int position)
{
    // Same guard as the main row, but special buttons are not toggled and the view is not told.
    if (!special_.valid(position) || !special_.at(position).enabled) return;
    const std::string key = special_.at(position).key;
    closeBar();
    if (key == "About")
        hook(links_.showAbout);
    else if (key == "Minimize")
        hook(links_.minimizeMain);
    else if (key == "Exit")
        hook(links_.endStation);
}

void FrmToolBarHorizontal::closeBar()
{
    hook(links_.closeBar);
}

void FrmToolBarHorizontal::changed()
{
    if (view_) view_->modelChanged();
}

} // namespace qz::station
