// The system options FrmSystem on Qt: a thin view over its logic beside it, shown modally.
#pragma once

#include "station/windows/system/FrmSystem.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace qz::inline station {

class FrmSystemWindow : public QDialog, public SystemOptionsView {
public:
    // Loads at once.
    FrmSystemWindow(SystemOptionsPorts ports, QWidget* parent = nullptr);
    ~FrmSystemWindow() override;

    FrmSystem& controller() { return controller_; }
    QTreeWidget* ListSystem() const { return list_; }
    QPushButton* CmdOK() const { return ok_; }
    QPushButton* CmdCancel() const { return cancel_; }

    // SystemOptionsView
    void addRows(bool dvr, bool sound) override;
    void setRowChecked(int row, bool checked) override;
    void closeWindow() override;

    void reject() override; // Esc and the title bar's close are Cancel
    void done(int result) override; // every way of closing unloads

private:
    QTreeWidget* list_;
    QPushButton* ok_;
    QPushButton* cancel_;
    FrmSystem controller_;
};

// The dialog over `owner`, modal; returns when it closes.
void showSystemWindow(QWidget* owner, const SystemOptionsPorts& ports);

// The system-utility library's routines.
SystemShell& qzMsc32Shell();

} // namespace qz::station
