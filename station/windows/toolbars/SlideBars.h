// The three slide-in bars as the main window's mouse opens and closes them: each opening loads
// the bar afresh over the main window, each closing unloads it. What each bar reaches beyond the
// station's state is given here, once.
#pragma once

#include "station/core/mosaic/MosaicPorts.h"
#include "station/windows/toolbars/FrmToolBarHorizontal.h"
#include "station/windows/toolbars/FrmToolBarVertical.h"
#include "station/windows/toolbars/SlideInBar.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace qz::inline station {

// What the three bars open and reach.
struct SlideBarLinks {
    VerticalBarLinks left;
    HorizontalBarLinks top;
};

class SlideBars final : public QObject, public ToolBarWindows {
    Q_OBJECT
public:
    explicit SlideBars(QWidget& mainWindow, SlideBarLinks links = {});
    ~SlideBars() override;

    // The bar that is loaded, if any.
    SlideInBar* loaded() const { return loaded_; }

    // ToolBarWindows
    bool mainWindowActive() const override;
    SlidingWindow* load(ToolBar bar) override;
    void unload(ToolBar bar) override;
    void stopRightBarUpdates() override;
    void repaintMain() override;

private:
    QWidget& main_;
    SlideBarLinks links_;
    QPointer<SlideInBar> loaded_;
};

} // namespace qz::station
