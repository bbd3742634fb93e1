// FrmMsgBox: a message box that shows the text gMsgBoxTextId, beeps, and closes on OK or after
// 10 s.
#pragma once

#include "station/core/Timer.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QLabel;
class QPushButton;

namespace qz::inline station {

// The text number the next FrmMsgBox shows.
extern int16_t gMsgBoxTextId;

class FrmMsgBox : public QDialog {
    Q_OBJECT
public:
    explicit FrmMsgBox(QWidget* parent = nullptr);
    ~FrmMsgBox() override;

    QLabel* message() const { return message_; }
    QPushButton* okButton() const { return ok_; }
    Timer& timer() { return *timer_; }

    // Style 1: modal, returns when it has closed. Style 0: modeless; the box deletes itself when
    // it closes.
    static FrmMsgBox* showMessage(int style, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QLabel* message_;
    QPushButton* ok_;
    std::unique_ptr<Timer> timer_;
    bool activated_ = false;
};

} // namespace qz::station
