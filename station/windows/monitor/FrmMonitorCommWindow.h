// The connection monitor FrmMonitorComm on Qt: a thin view over its logic beside it. A single
// instance, shown without waiting.
#pragma once

#include "station/windows/monitor/FrmMonitorComm.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qz::inline station {

class FrmMonitorCommWindow : public QDialog, public MonitorView {
public:
    // Loads at once.
    FrmMonitorCommWindow(MonitorLinks& links, QWidget* parent = nullptr);
    ~FrmMonitorCommWindow() override;

    FrmMonitorComm& controller() { return controller_; }
    QLineEdit* TxtComputer() const { return computer_; }
    QLabel* LblTime() const { return time_; }
    QLabel* LblType() const { return type_; }
    QListWidget* ListMonitor() const { return list_; }
    QGroupBox* FrmRedial() const { return redial_; }
    QLabel* LblRedialAttempts() const { return attempts_; }
    QLabel* LblRedialCountdown() const { return countdown_; }
    QPushButton* CmdDisconnect() const { return disconnect_; }
    QPushButton* CmdClose() const { return close_; }

    // The redial frame, written by the connection engine.
    void showRedialFrame(bool visible);
    void setRedialAttempts(const std::string& text);
    void showRedialCountdown(const std::string& text, bool givenUp);
    void hideRedialCountdown();

    // MonitorList
    int count() const override;
    void clear() override;
    void add(const std::string& line) override;
    void replaceLast(const std::string& line) override;
    void selectLast() override;
    void showWindow() override;
    // MonitorView
    void setComputerName(const std::string& name) override;
    void setLinkType(const std::string& text) override;
    void setConnectedTime(const std::string& text) override;
    void focusClose() override;
    void closeWindow() override;

    void done(int result) override; // every way of closing unloads

private:
    void fitContents();

    QLineEdit* computer_;
    QLabel* time_;
    QLabel* type_;
    QGroupBox* redial_;
    QLabel* attempts_;
    QLabel* countdown_;
    QListWidget* list_;
    QPushButton* disconnect_;
    QPushButton* close_;
    FrmMonitorComm controller_;
};

// The open monitor, or nullptr.
FrmMonitorCommWindow* openMonitorWindow();

// Shows the monitor (the one open, or a new one over `owner`) and brings it to the front.
void showMonitorWindow(QWidget* owner, MonitorLinks& links);
void closeMonitorWindow();


} // namespace qz::station
