// The control panel FrmCtlPanel on Qt: a thin modal view over its logic, and the panel of the
// station that the top tool bar opens.
#pragma once

#include "station/windows/ctlpanel/FrmCtlPanel.h"

#include <QDialog>
#include <QPointer>

class QListWidget;

namespace qz::inline station {

class FrmCtlPanelWindow : public QDialog, public PanelView {
    Q_OBJECT
public:
    // Loads at once in the form gOffline says. mainWindow takes the hourglass with the panel.
    FrmCtlPanelWindow(QWidget* owner, LocalSettingsDialogs dialogs, MosaicControl* tiles, TimerFactory& timers);
    ~FrmCtlPanelWindow() override;

    FrmCtlPanel& controller() { return controller_; }
    QListWidget* ListViewCtlPanel() const { return list_; }

    // PanelView
    void showItems(const std::vector<PanelItem>& items) override;
    void setBusy(bool busy) override;

    void done(int result) override; // every way of closing unloads

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* list_;
    QPointer<QWidget> owner_;
    bool busy_ = false;
    FrmCtlPanel controller_;
};

// The control panel of the station over the main window.
class ControlPanelSlot {
public:
    ControlPanelSlot(QWidget* owner, LocalSettingsDialogs dialogs);
    // Modal: the station's settings (linked false) or the connected server's items (linked true).
    void open(bool linked);
    void close();
    void requestSent();
    FrmCtlPanelWindow* window() const { return window_.data(); }

private:
    QPointer<QWidget> owner_;
    LocalSettingsDialogs dialogs_;
    QPointer<FrmCtlPanelWindow> window_;
};

} // namespace qz::station
