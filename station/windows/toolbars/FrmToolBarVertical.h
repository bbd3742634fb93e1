// FrmToolBarVertical, the left slide-in bar: mosaic styles, the cameras' streams, pages, the
// image quality, the actions on the selected camera, and the server's indicator panels. This is
// its logic; FrmToolBarVerticalWindow draws it.
#pragma once

#include "station/core/commands/RemotePorts.h"
#include "station/windows/toolbars/ToolBarModel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace qz::inline station {

// What the bar reaches beyond the station's state. Each is a connection point the program fills;
// an empty one is named by the wiring check.
struct VerticalBarLinks {
    std::function<void()> closeBar; // FrmMaster.Form_MouseMove with no button at (1, 1)
    std::function<void(bool pressed)> recordButton; // local recording by the operator
    std::function<void()> showConnectionMonitor; // FrmMonitorComm
    std::function<void()> unloadConnectionMonitor;
    std::function<void(int camera)> showPtzWindow; // FrmPTZOper, modeless
    std::function<void()> unloadPtzWindow;
};

enum class VerticalToolbar : uint8_t { Estilo, SelCamera, Pagina, Diversos, VelComunication };

class FrmToolBarVertical final : public LeftBarPanels {
public:
    // Load: builds the buttons and panels from the current state and marks the bar loaded
    // (gToolBarVerticalLoaded -1, the panels of remotePorts().leftBar).
    explicit FrmToolBarVertical(VerticalBarLinks links, BarView* view = nullptr);
    ~FrmToolBarVertical() override;
    // Unload: gToolBarVerticalLoaded 0 and the panels no longer reached; destruction does it too.
    void Form_Unload();
    FrmToolBarVertical(const FrmToolBarVertical&) = delete;
    FrmToolBarVertical& operator=(const FrmToolBarVertical&) = delete;

    void setView(BarView* view) { view_ = view; }

    const BarButtons& toolbar(VerticalToolbar bar) const { return bars_[static_cast<std::size_t>(bar)]; }
    const std::vector<BarPanel>& panels() const { return panels_; }
    const BarPanel* panel(const std::string& key) const;
    bool serverHeadingShown() const { return serverHeading_; }

    // The key of a style button for a mosaic style (1..6; "Full" for 7 and anything else).
    static std::string styleKey(uint8_t style);

    void qzRefreshToolBarVertical(const std::string& styleKey, uint8_t selectedCamera);
    void qzShowPage4(int page, uint8_t selectedCamera);
    void qzShowPage8(int page, uint8_t selectedCamera);
    void qzShowPage16(int page, uint8_t selectedCamera);

    // Clicks, by the button's position (from 1) in its tool bar, as the control delivers them:
    // the button's own state changes first (a check button toggles, a group button is pressed).
    void ToolbarEstilo_ButtonClick(int position);
    void ToolbarSelCamera_ButtonClick(int position);
    void ToolbarPagina_ButtonClick(int position);
    void ToolbarDiversos_ButtonClick(int position);
    void ToolbarVelComunication_ButtonClick(int position);
    void click(VerticalToolbar bar, int position);

    // LeftBarPanels: what the server's state routines set while the bar is loaded.
    void setPanelVisible(const std::string& key, bool visible) override;
    void setButton(const std::string& key, bool enabled, bool pressed) override;

private:
    BarButtons& bar(VerticalToolbar b) { return bars_[static_cast<std::size_t>(b)]; }
    // The refresh; the page the mosaic shows is laid out again only when layOutShownPage is set
    // (a page of the selected camera is laid out when none is shown).
    void refresh(const std::string& styleKey, uint8_t selectedCamera, bool layOutShownPage);
    void showPage(int size, int page, uint8_t selectedCamera);
    void refreshWithCurrentStyle();
    void resendQuality();
    void closeBar();
    void changed();

    VerticalBarLinks links_;
    BarView* view_;
    std::array<BarButtons, 5> bars_;
    std::vector<BarPanel> panels_;
    bool serverHeading_ = false;
    bool loaded_ = true;
};

} // namespace qz::station
