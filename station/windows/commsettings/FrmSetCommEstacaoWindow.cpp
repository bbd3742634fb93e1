/*
 * Builds the communication settings dialog on Qt and acts as the CommView of its FrmSetCommEstacao
 * controller: widget signals go to the controller's handlers, and the controller writes back
 * through the setters here. A tab bar picks one of three pages in a stacked widget, with tab i
 * standing for page i + 1. The setters block signals, and only user-level signals (textEdited,
 * activated, clicked) are connected, so writes from the controller never come back as edits. The
 * constructor runs Form_Load, the first show schedules Form_Activate, and every close passes
 * through done, which runs Form_Unload.
 */
#include "station/windows/commsettings/FrmSetCommEstacaoWindow.h"

#include "platform/messaging/QtWindow.h"
#include "shared/qt/FormTexts.h"
#include "shared/qt/KeyFilters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz::inline station {

namespace {

// Labels and buttons carry only a tag here; qzLoadFormTexts in the constructor gives them their
// captions.
QLabel* taggedLabel(QWidget* parent, const char* tag)
{
    auto* label = new QLabel(parent);
    label->setProperty(kTagProperty, QString::fromLatin1(tag));
    return label;
}

QPushButton* taggedButton(QWidget* parent, const char* tag)
{
    auto* button = new QPushButton(parent);
    button->setProperty(kTagProperty, QString::fromLatin1(tag));
    // Not auto-default, so Enter in a box does not press whichever button last had focus.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Builds one number box with stacked up and down arrows. maxLength is the number of digits the box
// takes: 2 for Rings and Wait, 3 for Attempts.
QWidget* FrmSetCommEstacaoWindow::numberRow(QWidget* parent, CommNumberBox box, int maxLength)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto* edit = new QLineEdit(row);
    edit->setMaxLength(maxLength);
    // Wide enough for four zero digits plus 12 pixels of frame.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    edit->setAlignment(Qt::AlignRight);
    installKeyFilter(edit, KeyFilter::Numeric);
    edit->installEventFilter(this);
    // textEdited fires only for user typing, so setNumber's writes do not reach Number_Change.
    connect(edit, &QLineEdit::textEdited, this,
        [this, box](const QString& text) { controller_.Number_Change(box, text.toStdString()); });
    auto* up = new QToolButton(row);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(row);
    down->setArrowType(Qt::DownArrow);
    // Each arrow is half the edit's height plus one pixel, so the pair is about as tall as the
    // box.
    for (QToolButton* b : { up, down })
        b->setFixedSize(16, edit->sizeHint().height() / 2 + 1);
    connect(up, &QToolButton::clicked, this,
        [this, box, edit] { controller_.Spin(box, edit->text().toStdString(), 1); });
    connect(down, &QToolButton::clicked, this,
        [this, box, edit] { controller_.Spin(box, edit->text().toStdString(), -1); });
    auto* spin = new QVBoxLayout;
    spin->setSpacing(0);
    spin->addWidget(up);
    spin->addWidget(down);
    line->addWidget(edit);
    line->addLayout(spin);
    numbers_[box] = edit;
    spinUp_[box] = up;
    // The box and both its arrows join the fields that setModemFieldsEnabled switches with the
    // modem choice, in both frames.
    modemFields_.insert(modemFields_.end(), { edit, up, down });
    return row;
}

FrmSetCommEstacaoWindow::FrmSetCommEstacaoWindow(CommPorts ports, QWidget* parent)
    : QDialog(parent)
    , tabs_(new QTabBar(this))
    , pages_(new QStackedWidget(this))
    , computer_(new QLineEdit(this))
    , modems_(new QComboBox(this))
    , network_(new QCheckBox(this))
    , ip_(new QLineEdit(this))
    , modemProps_(taggedButton(this, "106"))
    , dialProps_(taggedButton(this, "112"))
    , ok_(taggedButton(this, "16"))
    , cancel_(taggedButton(this, "23"))
    , controller_(*this, std::move(ports))
{
    setObjectName(QStringLiteral("FrmSetCommEstacao"));
    setProperty(kTagProperty, QStringLiteral("120"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Three tabs with empty captions, each tagged through its tab data. Their order must match the
    // pages added below and the page numbers 1 to 3.
    for (const char* tag : { "103", "217", "105" })
        tabs_->setTabData(tabs_->addTab(QString()), QString::fromLatin1(tag));

    // "ID": the computer name sent to servers.
    auto* idPage = new QWidget(pages_);
    auto* explanation = taggedLabel(idPage, "115");
    explanation->setWordWrap(true);
    // Widgets made in the initializer list are moved under their page here so the page layouts can
    // hold them.
    computer_->setParent(idPage);
    computer_->setMaxLength(static_cast<int>(CommConfig::kComputerNameWidth));
    installKeyFilter(computer_, KeyFilter::Enter);
    computer_->installEventFilter(this);
    auto* idLayout = new QVBoxLayout(idPage);
    idLayout->addWidget(explanation);
    idLayout->addWidget(taggedLabel(idPage, "116"));
    idLayout->addWidget(computer_);
    idLayout->addStretch();

    // "Modem": the line, rings and redialling.
    auto* modemPage = new QWidget(pages_);
    auto* modemFrame = new QGroupBox(modemPage);
    modemFrame->setProperty(kTagProperty, QStringLiteral("104"));
    modems_->setParent(modemFrame);
    modemProps_->setParent(modemFrame);
    auto* ringsLabel = taggedLabel(modemFrame, "180");
    auto* ringsUnit = taggedLabel(modemFrame, "181");
    auto* modemGrid = new QGridLayout(modemFrame);
    modemGrid->addWidget(modems_, 0, 0, 1, 3);
    modemGrid->addWidget(modemProps_, 0, 3);
    modemGrid->addWidget(ringsLabel, 1, 0);
    modemGrid->addWidget(numberRow(modemFrame, CommNumberBox::Rings, 2), 1, 1);
    modemGrid->addWidget(ringsUnit, 1, 2);
    modemGrid->setColumnStretch(2, 1);
    auto* redialFrame = new QGroupBox(modemPage);
    redialFrame->setProperty(kTagProperty, QStringLiteral("107"));
    dialProps_->setParent(redialFrame);
    QLabel* redialLabels[] = { taggedLabel(redialFrame, "108"), taggedLabel(redialFrame, "109"),
        taggedLabel(redialFrame, "110"), taggedLabel(redialFrame, "111") };
    auto* redialGrid = new QGridLayout(redialFrame);
    redialGrid->addWidget(redialLabels[0], 0, 0);
    redialGrid->addWidget(numberRow(redialFrame, CommNumberBox::Attempts, 3), 0, 1);
    redialGrid->addWidget(redialLabels[1], 0, 2);
    redialGrid->addWidget(redialLabels[2], 1, 0);
    redialGrid->addWidget(numberRow(redialFrame, CommNumberBox::Wait, 2), 1, 1);
    redialGrid->addWidget(redialLabels[3], 1, 2);
    redialGrid->addWidget(dialProps_, 2, 0, 1, 3, Qt::AlignRight);
    redialGrid->setColumnStretch(2, 1);
    // The buttons, labels and number rows of both frames switch together. The combo itself is not
    // in the list, so a modem can still be picked after choosing item 0.
    modemFields_.insert(modemFields_.end(), { modemProps_, dialProps_, ringsLabel, ringsUnit });
    modemFields_.insert(modemFields_.end(), std::begin(redialLabels), std::end(redialLabels));
    auto* modemLayout = new QVBoxLayout(modemPage);
    modemLayout->addWidget(modemFrame);
    modemLayout->addWidget(redialFrame);
    modemLayout->addStretch();

    // "RedeL": the network switch and the own address.
    auto* netPage = new QWidget(pages_);
    network_->setParent(netPage);
    network_->setProperty(kTagProperty, QStringLiteral("184"));
    auto* ipFrame = new QGroupBox(netPage);
    ipFrame->setProperty(kTagProperty, QStringLiteral("182"));
    ip_->setParent(ipFrame);
    // Read-only, since the address is filled by the controller; 15 characters fit the longest
    // dotted IPv4 text, 255.255.255.255.
    ip_->setReadOnly(true);
    ip_->setMaxLength(15);
    ip_->setAlignment(Qt::AlignCenter);
    ip_->installEventFilter(this);
    auto* ipLayout = new QVBoxLayout(ipFrame);
    ipLayout->addWidget(ip_);
    auto* netLayout = new QVBoxLayout(netPage);
    netLayout->addWidget(network_);
    netLayout->addWidget(ipFrame);
    netLayout->addStretch();

    for (QWidget* page : { idPage, modemPage, netPage })
        pages_->addWidget(page);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(tabs_);
    column->addWidget(pages_, 1);
    column->addLayout(buttons);

    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) {
        // index is -1 when the click misses every tab; otherwise the 0-based index becomes the
        // 1-based page number.
        if (index >= 0) controller_.TabStrip_Click(index + 1);
    });
    connect(modems_, &QComboBox::activated, this, [this](int index) { controller_.CmbModem_Click(index); });
    connect(computer_, &QLineEdit::textEdited, this,
        [this](const QString& text) { controller_.TxtComputer_Change(text.toStdString()); });
    connect(
        network_, &QCheckBox::clicked, this, [this](bool checked) { controller_.ChkNetwork_Click(checked); });
    connect(modemProps_, &QPushButton::clicked, this, [this] { controller_.CmdModemProps_Click(); });
    connect(dialProps_, &QPushButton::clicked, this, [this] { controller_.CmdDialProps_Click(); });
    connect(ok_, &QPushButton::clicked, this, [this] { controller_.CmdOK_Click(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { controller_.CmdCancel_Click(); });

    qzLoadFormTexts(this, Program::Station);
    // Set before Form_Load and the size hint, so the fixed size leaves room for it.
    computer_->setMinimumWidth(320);
    controller_.Form_Load();
    // The dialog's size is frozen at its hint, at least 460 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
}

FrmSetCommEstacaoWindow::~FrmSetCommEstacaoWindow()
{
    controller_.Form_Unload();
}

void FrmSetCommEstacaoWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (activated_) return;
    // The zero-delay timer lets the show finish and the exec loop take over before Form_Activate
    // may close the dialog.
    activated_ = true;
    // A dialog whose transport did not start closes once it is up.
    QTimer::singleShot(0, this, [this] { controller_.Form_Activate(); });
}

bool FrmSetCommEstacaoWindow::eventFilter(QObject* watched, QEvent* event)
{
    // When focusArrives accepts the event for a watched line edit, qzSelectText selects its text;
    // the event still goes on to QDialog.
    if (focusArrives(event))
        if (auto* box = qobject_cast<QLineEdit*>(watched)) qzSelectText(box);
    return QDialog::eventFilter(watched, event);
}

QZ_HWND FrmSetCommEstacaoWindow::handle()
{
    return bindWidget(this);
}

void FrmSetCommEstacaoWindow::showPage(int page)
{
    {
        const QSignalBlocker block(tabs_);
        // The blocker keeps setCurrentIndex from emitting tab signals; page 1 is index 0.
        tabs_->setCurrentIndex(page - 1);
    }
    for (int i = 0; i < pages_->count(); ++i)
        pages_->widget(i)->setEnabled(i == page - 1);
    pages_->setCurrentIndex(page - 1);
}

void FrmSetCommEstacaoWindow::setComputerName(const std::string& name)
{
    const QSignalBlocker block(computer_);
    computer_->setText(QString::fromStdString(name));
}

void FrmSetCommEstacaoWindow::setModems(const std::vector<std::string>& names, int selected)
{
    const QSignalBlocker block(modems_);
    modems_->clear();
    for (const std::string& name : names)
        modems_->addItem(QString::fromStdString(name));
    modems_->setCurrentIndex(selected);
}

void FrmSetCommEstacaoWindow::setModemFieldsEnabled(bool enabled)
{
    for (QWidget* w : modemFields_)
        w->setEnabled(enabled);
}

void FrmSetCommEstacaoWindow::setNumber(CommNumberBox box, const std::string& text)
{
    // at() never misses here, because numberRow registered all three boxes in the constructor.
    QLineEdit* edit = numbers_.at(box);
    const QSignalBlocker block(edit);
    edit->setText(QString::fromStdString(text));
}

void FrmSetCommEstacaoWindow::setOwnIp(const std::string& text)
{
    const QSignalBlocker block(ip_);
    ip_->setText(QString::fromStdString(text));
}

void FrmSetCommEstacaoWindow::setNetwork(bool checked)
{
    // No blocker is needed, because setChecked does not emit QCheckBox::clicked, the signal
    // connected.
    network_->setChecked(checked);
}

void FrmSetCommEstacaoWindow::setOwnIpEnabled(bool enabled)
{
    ip_->setEnabled(enabled);
}

void FrmSetCommEstacaoWindow::closeWindow()
{
    // OK and Cancel both end as Accepted; showCommWindow does not read the result.
    done(QDialog::Accepted);
}

void FrmSetCommEstacaoWindow::reject()
{
    // The Cancel handler closes the dialog through closeWindow and done.
    controller_.CmdCancel_Click();
}

void FrmSetCommEstacaoWindow::done(int result)
{
    // Form_Unload runs before QDialog::done, so the line list is finished while the dialog still
    // exists.
    controller_.Form_Unload();
    QDialog::done(result);
}

void showCommWindow(QWidget* owner, const CommPorts& ports)
{
    // The dialog lives on the stack for the exec call, and exec returns once done is called.
    FrmSetCommEstacaoWindow window(ports, owner);
    window.exec();
}

} // namespace qz::station
