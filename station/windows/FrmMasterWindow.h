// The main window FrmMaster on Qt: the 1024 x 768 area with its 32 camera tiles, the title strip
// and the status bar StatusBarMaster. Its life cycle is FrmMaster's (station/core); this is the
// thin view that FrmMaster drives.
#pragma once

#include "station/core/FrmMaster.h"
#include "station/core/StationServices.h"

#include <QWidget>

#include <array>
#include <map>
#include <memory>

class QLabel;
class QStatusBar;

namespace qz::inline station {

class FrmMasterWindow : public QWidget, public MasterView, public StatusPanels {
    Q_OBJECT
public:
    explicit FrmMasterWindow(QWidget* parent = nullptr);
    ~FrmMasterWindow() override;

    FrmMaster& master() { return master_; }

    // Form_Initialize and Form_Load; false when the program is to end (after its message).
    bool initialize();
    // A stop signal or the loss of the display ends the station as closing the window does, but
    // leaves the machine on.
    void endOnStopSignal();

    QWidget* PctImagem(int tile) const { return tiles_.at(static_cast<std::size_t>(tile)); }
    QLabel* TxtTitle() const { return title_; }
    QStatusBar* StatusBarMaster() const { return statusBar_; }
    QLabel* panel(const std::string& key) const;

    // MasterView
    int twipsPerPixel() const override;
    int screenWidthPixels() const override;
    int screenHeightPixels() const override;
    QZ_HWND handle() override;
    void placeWindow(int left, int top, int width, int height) override;
    std::optional<std::pair<int, int>> secondScreenOrigin() const override;
    void showSplash() override;
    void disableAndHide() override;
    void endProgram() override;

    // StatusPanels
    void setPanelText(const std::string& key, const std::string& text) override;
    void setPanelVisible(const std::string& key, bool visible) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutStatusBar();

    FrmMaster master_;
    std::array<QWidget*, 32> tiles_ {};
    QLabel* title_;
    QStatusBar* statusBar_;
    std::map<std::string, QLabel*> panels_;
    bool activationQueued_ = false;
};

} // namespace qz::station
