// The disk settings FrmCfgDisk on Qt: a thin view over its logic beside it, shown modally.
#pragma once

#include "station/windows/disk/FrmCfgDisk.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTreeWidget;

namespace qz::inline station {

// Qt dialog that is both the window and the DiskView its FrmCfgDisk drives: the controller calls
// the DiskView overrides below to change widgets, and the accessors give the widgets under
// control-style names.
class FrmCfgDiskWindow : public QDialog, public DiskView {
public:
    FrmCfgDiskWindow(DiskPorts ports, QWidget* parent = nullptr);
    ~FrmCfgDiskWindow() override;

    // Gives the logic object so callers and tests can drive it directly, bypassing the widgets.
    FrmCfgDisk& controller() { return controller_; }
    QTreeWidget* ListDisk() const { return list_; }
    QGroupBox* FrameReserve() const { return frame_; }
    QSlider* SliderReserve() const { return slider_; }
    QCheckBox* ChkAlert() const { return alert_; }
    QLineEdit* TxtAlert() const { return alertBox_; }
    QPushButton* CmdOK() const { return ok_; }
    QPushButton* CmdCancel() const { return cancel_; }

    // DiskView
    void setBusy(bool busy) override;
    void addRow(const DiskRowTexts& texts, bool checked) override;
    void setRowChecked(int row, bool checked) override;
    void setRowUse(int row, const std::string& reserved, const std::string& used) override;
    void selectRow(int row) override;
    void setFrameCaption(const std::string& text) override;
    void setSlider(int value, int selection, bool enabled) override;
    void setAlert(bool checked, bool checkEnabled, bool boxEnabled) override;
    void setAlertText(const std::string& text) override;
    void focusAlertBox() override;
    void closeWindow() override;

    void reject() override; // Esc and the title bar's close are Cancel

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Private helper that positions alertBox_; it is declared next to the resize, show and filter
    // overrides.
    void placeAlertBox();

    QTreeWidget* list_;
    QGroupBox* frame_;
    QSlider* slider_;
    QCheckBox* alert_;
    QLineEdit* alertBox_;
    QPushButton* ok_;
    QPushButton* cancel_;
    // Declared after the widget pointers, so the member initialization order sets those pointers
    // before the controller is built.
    FrmCfgDisk controller_;
    // Holds the last state passed to setBusy; it starts false.
    bool busy_ = false;
};

// The dialog over `owner`, modal; returns when it closes.
void showDiskWindow(QWidget* owner, const DiskPorts& ports);

} // namespace qz::station
