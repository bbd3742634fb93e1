/*
 * Builds the Qt logon dialog: two upper-casing line edits beside tagged labels in a grid, sized
 * once their texts are loaded, with all logic left to an FrmLogin controller that takes this
 * window as its view. Every text change goes to the controller, Enter in the password box sends
 * both texts to qzValidateLogin, and focus arriving in either box selects its text. The controller
 * is loaded at the end of construction and unloaded both from done and from the destructor.
 */
#include "station/windows/login/FrmLoginWindow.h"

#include "shared/qt/FormTexts.h"
#include "shared/qt/KeyFilters.h"
#include "shared/qt/VirtualKeyboard.h"
#include "station/core/postconnect/LoginState.h"
#include "station/core/postconnect/PostConnect.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace qz::inline station {

// Members are initialised in declaration order, so both boxes exist before controller_ is built
// over this window.
FrmLoginWindow::FrmLoginWindow(QWidget* parent)
    : QDialog(parent)
    , user_(new QLineEdit(this))
    , password_(new QLineEdit(this))
    , controller_(*this)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* userLabel = new QLabel(this);
    userLabel->setProperty(kTagProperty, QStringLiteral("366"));
    auto* passwordLabel = new QLabel(this);
    passwordLabel->setProperty(kTagProperty, QStringLiteral("22"));

    user_->setMaxLength(static_cast<int>(kLoginUserChars));
    password_->setMaxLength(static_cast<int>(kLoginPasswordChars));
    password_->setEchoMode(QLineEdit::Password);
    password_->setStyleSheet(QStringLiteral("lineedit-password-character: 64")); // "@"
    // Both boxes upper-case what is typed, pasted or dropped. Enter moves on from the user box;
    // in the password box the window's own filter, installed after and so called first, takes it.
    installKeyFilter(user_, KeyFilter::Upper);
    installKeyFilter(password_, KeyFilter::Upper);
    // Each box gets this window's filter, for text selection and Enter, and passes every text
    // change on to the controller.
    for (QLineEdit* box : { user_, password_ }) {
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, [this] { controller_.textChanged(); });
    }

    auto* grid = new QGridLayout(this);
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(user_, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(password_, 1, 1);
    user_->setMinimumWidth(220);
    password_->setMinimumWidth(220);

    qzLoadFormTexts(this, Program::Station);
    // Sized once the labels hold their texts, or the boxes are cut off.
    setFixedSize(sizeHint());
    // The controller is loaded only once widgets, filters and texts are in place, so any LoginView
    // call it makes during the load finds them ready.
    controller_.Form_Load();
}

FrmLoginWindow::~FrmLoginWindow()
{
    controller_.Form_Unload();
}

bool FrmLoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Selecting all on focus means typing replaces the old entry rather than adding to it.
    if (focusArrives(event) && (watched == user_ || watched == password_))
        qzSelectText(static_cast<QWidget*>(watched));
    // Returning true consumes the Enter, so the password box itself never sees it; both texts go
    // to the controller as std::string.
    if (watched == password_ && event->type() == QEvent::KeyPress
        && keyAsciiOf(*static_cast<QKeyEvent*>(event)) == kKeyEnter) {
        controller_.qzValidateLogin(user_->text().toStdString(), password_->text().toStdString());
        return true;
    }
    // Every other event, including Enter in the user box, goes on to the base filter and then the
    // widget.
    return QDialog::eventFilter(watched, event);
}

void FrmLoginWindow::setTitle(const std::string& title)
{
    setWindowTitle(QString::fromStdString(title));
}

void FrmLoginWindow::focusUser()
{
    user_->setFocus(Qt::OtherFocusReason);
    qzSelectText(user_);
}

void FrmLoginWindow::focusPassword()
{
    password_->setFocus(Qt::OtherFocusReason);
    qzSelectText(password_);
}

void FrmLoginWindow::closeWindow()
{
    // A nonzero gLoginOk accepts the dialog and zero rejects it, and that result is what a caller
    // of exec gets.
    done(gLogin.gLoginOk != 0 ? QDialog::Accepted : QDialog::Rejected);
}

void FrmLoginWindow::done(int result)
{
    // Unloads before QDialog::done hides the dialog and sets its result.
    controller_.Form_Unload();
    QDialog::done(result);
}

bool FrmLoginWindow::openKeyboard()
{
    return qzOpenVirtualKeyboard();
}

void FrmLoginWindow::closeKeyboard()
{
    qzCloseVirtualKeyboard();
}

} // namespace qz::station
