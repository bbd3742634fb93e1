// The communication settings FrmSetCommEstacao on Qt: a thin view over its logic beside it,
// shown modally.
#pragma once

#include "station/windows/commsettings/FrmSetCommEstacao.h"

#include <QDialog>

#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace qz::inline station {

// Owns the widgets and the controller; the controller keeps a reference to this object as its
// CommView for the dialog's whole life.
class FrmSetCommEstacaoWindow : public QDialog, public CommView {
public:
    // Loads at once: the modem transport starts here.
    FrmSetCommEstacaoWindow(CommPorts ports, QWidget* parent = nullptr);
    // Runs Form_Unload again; the controller's started_ flag makes the repeat do nothing.
    ~FrmSetCommEstacaoWindow() override;

    FrmSetCommEstacao& controller() { return controller_; }
    QTabBar* TabStrip() const { return tabs_; }
    QLineEdit* TxtComputer() const { return computer_; }
    QComboBox* CmbModem() const { return modems_; }
    // at() throws std::out_of_range for a box never built; the constructor builds all three.
    QLineEdit* number(CommNumberBox box) const { return numbers_.at(box); }
    // Only the up arrows are kept by box.
    QToolButton* spinUp(CommNumberBox box) const { return spinUp_.at(box); }
    QCheckBox* ChkNetwork() const { return network_; }
    QLineEdit* TxtIp() const { return ip_; }
    QPushButton* CmdModemProps() const { return modemProps_; }
    QPushButton* CmdDialProps() const { return dialProps_; }
    QPushButton* CmdOK() const { return ok_; }
    QPushButton* CmdCancel() const { return cancel_; }

    // CommView
    QZ_HWND handle() override;
    void showPage(int page) override;
    void setComputerName(const std::string& name) override;
    void setModems(const std::vector<std::string>& names, int selected) override;
    void setModemFieldsEnabled(bool enabled) override;
    void setNumber(CommNumberBox box, const std::string& text) override;
    void setOwnIp(const std::string& text) override;
    void setNetwork(bool checked) override;
    void setOwnIpEnabled(bool enabled) override;
    void closeWindow() override;

    void reject() override; // Esc and the title bar's close are Cancel
    void done(int result) override; // every way of closing unloads

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* numberRow(QWidget* parent, CommNumberBox box, int maxLength);

    QTabBar* tabs_;
    QStackedWidget* pages_;
    QLineEdit* computer_;
    QComboBox* modems_;
    std::map<CommNumberBox, QLineEdit*> numbers_;
    std::map<CommNumberBox, QToolButton*> spinUp_;
    // Holds every widget that setModemFieldsEnabled switches: the number boxes with their arrows,
    // both property buttons and the frames' labels.
    std::vector<QWidget*> modemFields_;
    QCheckBox* network_;
    QLineEdit* ip_;
    QPushButton* modemProps_;
    QPushButton* dialProps_;
    QPushButton* ok_;
    QPushButton* cancel_;
    // Declared after the widget pointers, so they are set before the controller is built with
    // *this.
    FrmSetCommEstacao controller_;
    // Set on the first showEvent so that Form_Activate runs only once.
    bool activated_ = false;
    bool unloaded_ = false;
};

// The dialog over `owner`, modal; returns when it closes.
void showCommWindow(QWidget* owner, const CommPorts& ports);

} // namespace qz::station
