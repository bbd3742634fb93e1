// The event-log viewer FrmLog on Qt: a thin view over its logic beside it, shown modally.
#pragma once

#include "station/windows/log/FrmLog.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace qz::inline station {

class FrmLogWindow : public QDialog, public LogView {
public:
    // Loads at once.
    FrmLogWindow(std::function<std::string()> userName, QWidget* parent = nullptr);

    FrmLog& controller() { return controller_; }
    QListWidget* ListLog() const { return list_; }
    QPlainTextEdit* TxtLog() const { return text_; }

    // LogView
    void setDayRows(const std::vector<std::string>& rows) override;
    int currentRow() const override;
    void setCurrentRow(int row) override;
    void setLogText(const std::string& textUtf8) override;

private:
    QLabel* heading_;
    QListWidget* list_;
    QPlainTextEdit* text_;
    FrmLog controller_;
};

// The viewer over `owner`, modal; returns when it closes.
void showLogWindow(QWidget* owner, std::function<std::string()> userName);

} // namespace qz::station
