// FrmToolBarHorizontal, the top slide-in bar: control panel, event-log viewer, recorded-image
// viewer, chat, connect or disconnect, About, minimise and end. Every click closes the bar
// first. This is its logic; FrmToolBarHorizontalWindow draws it.
#pragma once

#include "station/windows/toolbars/ToolBarModel.h"
#include "station/windows/toolbars/ViewerStart.h"

#include <functional>

namespace qz::inline station {

// What the bar opens. Each is a connection point the program fills; an empty one is named by the
// wiring check.
struct HorizontalBarLinks {
    std::function<void()> closeBar; // FrmMaster.Form_MouseMove with no button at (1, 1)
    std::function<void(bool linked)> showControlPanel; // FrmCtlPanel, modal; linked: gOffline 0
    std::function<void()> showEventLog; // FrmLog, modal
    std::function<void()> showChat; // FrmChat, modeless
    std::function<void()> showAbout; // FrmAboutN, modal
    std::function<void()> minimizeMain;
    std::function<void()> endStation; // unloads the main window
    ViewerProcess* viewer = nullptr;
};

enum class HorizontalToolbar : uint8_t { Horizontal, Special };

class FrmToolBarHorizontal {
public:
    // Load: the buttons' enabled states from the link and the station's DVR mode, once.
    explicit FrmToolBarHorizontal(HorizontalBarLinks links, BarView* view = nullptr);

    void setView(BarView* view) { view_ = view; }
    const BarButtons& toolbar(HorizontalToolbar bar) const
    {
        return bar == HorizontalToolbar::Horizontal ? main_ : special_;
    }

    void ToolbarHorizontal_ButtonClick(int position);
    void ToolbarHorizontalSpecial_ButtonClick(int position);
    void click(HorizontalToolbar bar, int position);

private:
    void closeBar();
    void connectOrDisconnect(bool pressed);
    void changed();

    HorizontalBarLinks links_;
    BarView* view_;
    BarButtons main_;
    BarButtons special_;
};

} // namespace qz::station
