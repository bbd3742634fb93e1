// The logon window FrmLogin on Qt: a thin view over its logic in station/core/postconnect.
#pragma once

#include "station/windows/login/FrmLogin.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace qz::inline station {

class FrmLoginWindow : public QDialog, public LoginView {
    Q_OBJECT
public:
    // Loads at once: the caller has set gLoginCaption, gLoginRight and gLoginAutoClose.
    explicit FrmLoginWindow(QWidget* parent = nullptr);
    ~FrmLoginWindow() override;

    FrmLogin& controller() { return controller_; }
    QLineEdit* TxtUser() const { return user_; }
    QLineEdit* TxtPassword() const { return password_; }

    // LoginView
    void setTitle(const std::string& title) override;
    void focusUser() override;
    void focusPassword() override;
    void closeWindow() override;
    bool openKeyboard() override;
    void closeKeyboard() override;

    void done(int result) override; // every way of closing unloads

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* user_;
    QLineEdit* password_;
    FrmLogin controller_;
};

} // namespace qz::station
