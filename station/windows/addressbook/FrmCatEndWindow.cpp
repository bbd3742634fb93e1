/*
 * Qt views for the address book's two windows. FrmCatEditWindow builds four labelled line edits
 * and OK and Cancel, sends each edit and click to its FrmCatEdit controller, and the controller
 * calls back through setField, focusField and closeEditor. FrmCatEndWindow builds the list, a
 * status line and nine buttons, wires each button to a FrmCatEnd handler, and finds rows by the
 * text of a hidden code column. Each constructor creates its widgets and loads texts before the
 * controller's Form_Load runs, because Form_Load drives the view and the view's maps must already
 * be filled. showEditor runs a local editor modally, and the editorDriver and removalAnswer hooks
 * can replace the editor's exec and the removal question.
 */
#include "station/windows/addressbook/FrmCatEndWindow.h"

#include "shared/Twips.h"
#include "shared/qt/FormTexts.h"
#include "shared/qt/KeyFilters.h"
#include "shared/qt/QtMessageBox.h"
#include "shared/qt/WinColour.h"
#include "station/core/StationText.h"
#include "station/core/addressbook/AddressBook.h"

#include <algorithm>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qz::inline station {

namespace {

// The hidden fifth column holds each row's code. setRow, removeRow and selectedCode match rows by
// its text, so two rows with the same code are updated or removed together.
constexpr int kCodeColumn = 4;

void setTag(QObject* object, int number)
{
    object->setProperty(kTagProperty, QString::number(number));
}

// With auto-default off, a button that takes focus does not become the dialog's default for Enter.
// A text number of 0 gives a button with no tag; the "?" buttons are made this way.
QPushButton* makeButton(QWidget* parent, int textNumber)
{
    auto* b = new QPushButton(parent);
    b->setAutoDefault(false);
    if (textNumber > 0) setTag(b, textNumber);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// FrmCatEdit

FrmCatEditWindow::FrmCatEditWindow(uint8_t editStatus, std::optional<CatEndRecord> selected, QWidget* parent)
    : QDialog(parent)
    , controller_(*this, editStatus, std::move(selected))
{
    setObjectName(QStringLiteral("FrmCatEdit"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* grid = new QGridLayout;
    struct Box {
        CatEditField field;
        int label;
        int maxLength;
        KeyFilter filter;
    };
    // Each field's label tag, length limit and key filter. Port alone gets the Numeric filter and
    // a five-character limit.
    const Box boxes[] = {
        { CatEditField::Name, 116, 128, KeyFilter::Enter },
        { CatEditField::Phone, 134, 30, KeyFilter::Enter },
        { CatEditField::Port, 162, 5, KeyFilter::Numeric },
        { CatEditField::Host, 135, 120, KeyFilter::Enter },
    };
    int row = 0;
    for (const Box& b : boxes) {
        auto* label = new QLabel(this);
        setTag(label, b.label);
        auto* box = new QLineEdit(this);
        box->setMaxLength(b.maxLength);
        installKeyFilter(box, b.filter);
        // Routes the box's focus events to eventFilter, which selects the text.
        box->installEventFilter(this);
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        ++row;
        boxes_[b.field] = box;
        labels_[b.field] = label;
        // The field is copied so the lambda holds a value instead of a reference into the local
        // array, which ends with the constructor while the connection lives on.
        const CatEditField field = b.field;
        connect(box, &QLineEdit::textChanged, this,
            [this, field](const QString& text) { controller_.textChanged(field, text.toStdString()); });
    }
    boxes_[CatEditField::Name]->setMinimumWidth(twipsToPixelsRounded(4500));

    ok_ = makeButton(this, 16);
    cancel_ = makeButton(this, 23);
    connect(ok_, &QPushButton::clicked, this, [this] { controller_.CmdOK_Click(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { controller_.CmdCancel_Click(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog frame
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Texts load only after every label and button has its tag. Form_Load runs last because it
    // calls setField, whose boxes_.at and labels_.at would throw on an unfilled map.
    qzLoadFormTexts(this, Program::Station);
    controller_.Form_Load();
}

FrmCatEditWindow::~FrmCatEditWindow() = default;

void FrmCatEditWindow::setTitle(const std::string& title)
{
    setWindowTitle(QString::fromStdString(title));
}

void FrmCatEditWindow::setField(CatEditField field, const std::string& textUtf8, bool enabled)
{
    QLineEdit* box = boxes_.at(field);
    {
        // Blocks textChanged so that text the controller sets is not reported back to it as an
        // edit; the blocker ends before the enabled state is set.
        const QSignalBlocker block(box);
        box->setText(QString::fromStdString(textUtf8));
    }
    box->setEnabled(enabled);
    labels_.at(field)->setEnabled(enabled);
}

void FrmCatEditWindow::focusField(CatEditField field)
{
    boxes_.at(field)->setFocus(Qt::OtherFocusReason);
    qzSelectText(boxes_.at(field));
}

void FrmCatEditWindow::closeEditor()
{
    // Once the controller has closed the editor, reject does nothing, so a later Esc or close
    // cannot reach CmdCancel_Click.
    closing_ = true;
    done(QDialog::Accepted);
}

void FrmCatEditWindow::reject()
{
    if (closing_) return;
    // QDialog::reject is never called, so Esc closes the editor only if CmdCancel_Click goes on to
    // call closeEditor.
    controller_.CmdCancel_Click();
}

bool FrmCatEditWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only the four boxes are watched, so the loop selects the watched box's text. The event still
    // goes on to QDialog.
    if (focusArrives(event)) {
        for (const auto& [field, box] : boxes_)
            if (box == watched) qzSelectText(box);
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// FrmCatEnd

FrmCatEndWindow::FrmCatEndWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCatEnd"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setTag(this, 126);

    list_ = new QTreeWidget(this);
    // Five columns: name, phone, port, host and the code column, which is hidden below.
    list_->setColumnCount(5);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    QTreeWidgetItem* header = list_->headerItem();
    // The first four headings carry tags. The code column gets a fixed literal heading instead.
    const int tags[] = { 130, 132, 265, 133 };
    for (int c = 0; c < 4; ++c)
        header->setData(c, kTagRole, QString::number(tags[c]));
    header->setText(kCodeColumn, QStringLiteral("Cod"));
    for (int c : { 1, 2 })
        header->setTextAlignment(c, Qt::AlignCenter);
    list_->setColumnWidth(0, twipsToPixelsRounded(4000));
    list_->setColumnWidth(1, twipsToPixelsRounded(1600));
    list_->setColumnWidth(2, twipsToPixelsRounded(750));
    list_->setColumnWidth(3, twipsToPixelsRounded(2800));
    list_->setColumnHidden(kCodeColumn, true);
    list_->header()->setSectionsClickable(true);
    list_->header()->setSortIndicatorShown(false);
    // Every heading click sorts ascending, and no indicator is shown, so clicking the same heading
    // twice does not reverse the order.
    connect(list_->header(), &QHeaderView::sectionClicked, this,
        [this](int column) { list_->sortItems(column, Qt::AscendingOrder); });
    QPalette palette = list_->palette();
    palette.setColor(QPalette::Text, winColor(0x800000));
    list_->setPalette(palette);
    list_->setMinimumSize(twipsToPixelsRounded(9500), twipsToPixelsRounded(4500));

    auto* statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);
    status_ = new QLabel(statusBar);
    statusBar->addWidget(status_, 1);

    struct ButtonText {
        CatEndButton button;
        int text;
    };
    // A text number of 0 marks the two "?" buttons. They get a literal "?", a width of 375 twips
    // and no tag.
    const ButtonText texts[] = {
        { CatEndButton::Add, 127 },
        { CatEndButton::Remove, 128 },
        { CatEndButton::Edit, 129 },
        { CatEndButton::Close, 17 },
        { CatEndButton::Phone, 196 },
        { CatEndButton::NewPhone, 0 },
        { CatEndButton::IP, 197 },
        { CatEndButton::NewIP, 0 },
        { CatEndButton::Cancel, 23 },
    };
    auto* row = new QHBoxLayout;
    for (const ButtonText& t : texts) {
        QPushButton* b = makeButton(this, t.text);
        if (t.text == 0) {
            b->setText(QStringLiteral("?"));
            b->setFixedWidth(twipsToPixelsRounded(375));
        }
        buttons_[t.button] = b;
        row->addWidget(b);
    }
    row->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog frame
    layout->addWidget(list_, 1);
    layout->addWidget(statusBar);
    layout->addLayout(row);

    qzLoadFormTexts(this, Program::Station);
    // Headings have their texts only after qzLoadFormTexts runs, so the widths are widened to fit
    // the headings here. The hidden code column is skipped.
    for (int c = 0; c < kCodeColumn; ++c)
        setColumnWidthShowingHeading(c, list_->columnWidth(c));

    // The controller is made only after list_, status_ and every entry of buttons_ exist.
    // Form_Load runs after all handlers are wired because it calls setButton, addRow and related
    // methods.
    controller_ = std::make_unique<FrmCatEnd>(*this);
    FrmCatEnd* c = controller_.get();
    const std::pair<CatEndButton, void (FrmCatEnd::*)()> handlers[] = {
        { CatEndButton::Add, &FrmCatEnd::CmdAdd_Click },
        { CatEndButton::Remove, &FrmCatEnd::CmdRemove_Click },
        { CatEndButton::Edit, &FrmCatEnd::CmdEdit_Click },
        { CatEndButton::Close, &FrmCatEnd::CmdClose_Click },
        { CatEndButton::Phone, &FrmCatEnd::CmdPhone_Click },
        { CatEndButton::NewPhone, &FrmCatEnd::CmdNewPhone_Click },
        { CatEndButton::IP, &FrmCatEnd::CmdIP_Click },
        { CatEndButton::NewIP, &FrmCatEnd::CmdNewIP_Click },
        { CatEndButton::Cancel, &FrmCatEnd::CmdCancel_Click },
    };
    for (const auto& [button, handler] : handlers)
        connect(
            buttons_.at(button), &QPushButton::clicked, this, [c, handler = handler] { (c->*handler)(); });
    controller_->Form_Load();
}

FrmCatEndWindow::~FrmCatEndWindow() = default;

void FrmCatEndWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Form_Activate runs only on the first show. It is posted through a zero-delay timer so that
    // it runs from the event loop after showing, where its closeWindow can end exec. The QPointer
    // skips the call if the window is gone by then.
    if (activated_) return;
    activated_ = true;
    QPointer<FrmCatEndWindow> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->controller_->Form_Activate();
    });
}

void FrmCatEndWindow::addRow(const CatEndRow& row)
{
    // The new item is appended last, with all five texts including the hidden code. Phone and port
    // are centred to match their headings.
    auto* item = new QTreeWidgetItem(list_);
    const std::string* texts[] = { &row.name, &row.phone, &row.port, &row.host, &row.code };
    for (int c = 0; c < 5; ++c)
        item->setText(c, QString::fromStdString(*texts[c]));
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setTextAlignment(2, Qt::AlignCenter);
}

void FrmCatEndWindow::setRow(const std::string& code, const CatEndRow& row)
{
    const QString key = QString::fromStdString(code);
    // No break, so every row with the code is updated. The code column itself is left unchanged,
    // and an unknown code changes nothing.
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->text(kCodeColumn) != key) continue;
        const std::string* texts[] = { &row.name, &row.phone, &row.port, &row.host };
        for (int c = 0; c < 4; ++c)
            item->setText(c, QString::fromStdString(*texts[c]));
    }
}

void FrmCatEndWindow::removeRow(const std::string& code)
{
    const QString key = QString::fromStdString(code);
    // Walks from the end so that taking an item does not shift rows not yet visited, for example
    // removing rows 1 and 3 of 4.
    for (int i = list_->topLevelItemCount() - 1; i >= 0; --i)
        if (list_->topLevelItem(i)->text(kCodeColumn) == key) delete list_->takeTopLevelItem(i);
}

int FrmCatEndWindow::rowCount() const
{
    return list_->topLevelItemCount();
}

std::optional<std::string> FrmCatEndWindow::selectedCode() const
{
    // Uses the current item, not the selection set. With no current item, no code is returned.
    const QTreeWidgetItem* item = list_->currentItem();
    if (!item) return std::nullopt;
    return item->text(kCodeColumn).toStdString();
}

void FrmCatEndWindow::selectFirstRow()
{
    // On an empty list, topLevelItem(0) is null and nothing is selected.
    if (QTreeWidgetItem* first = list_->topLevelItem(0)) list_->setCurrentItem(first);
}

void FrmCatEndWindow::setHostColumnWidth(int twips)
{
    setColumnWidthShowingHeading(3, twipsToPixelsRounded(twips));
}

// A column is never narrower than its heading: the fonts here are wider than those the widths
// were chosen for.
void FrmCatEndWindow::setColumnWidthShowingHeading(int column, int pixels)
{
    // The column is never narrower than its heading's size hint: a requested 50 pixels against a
    // 70-pixel heading gives 70, while 120 stays 120.
    list_->setColumnWidth(column, std::max(pixels, list_->header()->sectionSizeHint(column)));
}

void FrmCatEndWindow::setButton(CatEndButton button, bool visible, bool enabled)
{
    QPushButton* b = buttons_.at(button);
    b->setVisible(visible);
    b->setEnabled(enabled);
}

void FrmCatEndWindow::setStatusText(const std::string& text)
{
    status_->setText(QString::fromStdString(text));
}

void FrmCatEndWindow::focusList()
{
    list_->setFocus(Qt::OtherFocusReason);
}

bool FrmCatEndWindow::confirmRemoval(const std::string& text, const std::string& title)
{
    // A set removalAnswer replaces the dialog. Otherwise only a Yes answer counts as confirming,
    // and No is the default button.
    if (removalAnswer) return removalAnswer(text, title);
    return execMessageBox(this, title, text, MsgYesNo | MsgQuestion | MsgDefaultButton2) == MsgAnswerYes;
}

std::optional<CatEditResult> FrmCatEndWindow::showEditor(
    uint8_t editStatus, const std::optional<CatEndRecord>& selected)
{
    // The editor lives on this stack frame only for the call. Its controller's result is read
    // whether exec or the test driver ran it, and however it closed.
    FrmCatEditWindow editor(editStatus, selected, this);
    if (editorDriver)
        editorDriver(editor);
    else
        editor.exec();
    return editor.controller().result();
}

void FrmCatEndWindow::closeWindow()
{
    // Closes as accepted in both modes. Which mode ended, and how, is left to the controller's
    // state.
    done(QDialog::Accepted);
}

void FrmCatEndWindow::reject()
{
    // Esc and the title bar's close choose the handler by mode, so the controller decides whether
    // the window actually closes.
    if (controller_->managing())
        controller_->CmdClose_Click();
    else
        controller_->CmdCancel_Click();
}

void showAddressBook(QWidget* parent)
{
    // The window lives on the stack, and exec blocks until it closes.
    FrmCatEndWindow window(parent);
    window.exec();
}

} // namespace qz::station
