#include "shared/qt/KeyFilters.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextEdit>

namespace qz {
namespace {

void postTab(QWidget* next)
{
    if (next) QCoreApplication::postEvent(next, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

bool isDigit(int key)
{
    return key >= '0' && key <= '9';
}

// The box's text as "hh:mm" when it reads as a time of day ("9:5", "12:30:15"); as it was
// otherwise.
QString timeOfDayText(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return text;
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (h > 23 || min > 59 || s > 59) return text;
    return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(min, 2, 10, QLatin1Char('0'));
}

class KeyFilterObject : public QObject {
public:
    KeyFilterObject(QLineEdit* box, KeyFilter filter)
        : QObject(box)
        , box_(box)
        , filter_(filter)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != box_ || replaying_) return false;
        if (filterPaste(box_, event, [this](int typed) {
                // Pasted characters are typed ones: a line break never moves the focus.
                const int code = filter(typed, nullptr);
                if (code != 0) box_->insert(QString(QChar(code)));
            }))
            return true;
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const int original = keyAsciiOf(*key);
        if (original < 0) return false;
        const int code = filter(original, box_);
        if (code == original) return false;
        if (code != 0) {
            // The filter changed the character: the box gets the new one instead.
            QKeyEvent changed(QEvent::KeyPress, key->key(), key->modifiers(), QString(QChar(code)),
                key->isAutoRepeat(), static_cast<quint16>(key->count()));
            replaying_ = true;
            QCoreApplication::sendEvent(box_, &changed);
            replaying_ = false;
        }
        return true;
    }

private:
    // The character the box gets for a typed one, 0 for none.
    int filter(int code, QWidget* next)
    {
        switch (filter_) {
        case KeyFilter::Enter:
            qzKeyPressEnter(code, next);
            break;
        case KeyFilter::Numeric:
            qzKeyPressNumeric(code, next);
            break;
        case KeyFilter::Upper:
            qzKeyPressUpper(code, next);
            break;
        case KeyFilter::Time:
            qzKeyPressTime(box_, code, next);
            break;
        }
        return code;
    }

    QLineEdit* box_;
    KeyFilter filter_;
    bool replaying_ = false;
};

} // namespace

void qzKeyPressEnter(int& keyAscii, QWidget* next)
{
    if (keyAscii == kKeyEnter) {
        postTab(next);
        keyAscii = 0;
    }
}

void qzKeyPressNumeric(int& keyAscii, QWidget* next)
{
    if (keyAscii == kKeyBackspace || isDigit(keyAscii)) return;
    if (keyAscii == kKeyEnter) postTab(next);
    keyAscii = 0;
}

void qzKeyPressUpper(int& keyAscii, QWidget* next)
{
    if (keyAscii == kKeyEnter) {
        postTab(next);
        keyAscii = 0;
        return;
    }
    if (keyAscii > 0 && keyAscii <= 0xFFFF) {
        const QString upper = QString(QChar(keyAscii)).toUpper();
        // A character whose upper case is longer than one character ("ß") stays as it is.
        if (upper.size() == 1) keyAscii = upper.at(0).unicode();
    }
}

void qzKeyPressTime(QLineEdit* box, int& keyAscii, QWidget* next)
{
    if (keyAscii == kKeyBackspace) return;
    if (keyAscii == kKeyEnter) {
        if (box) box->setText(timeOfDayText(box->text()));
        postTab(next);
        keyAscii = 0;
        return;
    }
    if (!isDigit(keyAscii)) {
        keyAscii = 0;
        return;
    }
    if (!box) return;
    QString text = box->text().trimmed();
    if (text.size() >= 5) return; // the box takes the digit itself
    text += QChar(keyAscii);
    if (text.size() == 2) text += QLatin1Char(':');
    box->setText(text);
    box->end(false);
    keyAscii = 0;
}

void qzSelectText(QWidget* box)
{
    if (!box) return;
    QPointer<QWidget> guard(box);
    QMetaObject::invokeMethod(
        box,
        [guard] {
            if (!guard) return;
            if (auto* line = qobject_cast<QLineEdit*>(guard.data()))
                line->selectAll();
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(guard.data()))
                plain->selectAll();
            else if (auto* rich = qobject_cast<QTextEdit*>(guard.data()))
                rich->selectAll();
        },
        Qt::QueuedConnection);
}

bool focusArrives(const QEvent* event)
{
    return event->type() == QEvent::FocusIn
        && static_cast<const QFocusEvent*>(event)->reason() != Qt::PopupFocusReason;
}

int keyAsciiOf(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kKeyEnter;
    case Qt::Key_Backspace:
        return kKeyBackspace;
    default:
        break;
    }
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return -1;
    const QString text = event.text();
    if (text.size() != 1 || !text.at(0).isPrint()) return -1;
    return text.at(0).unicode();
}

namespace {

// The box's own context menu, whose paste goes through the filter as the paste keys do.
void popUpContextMenu(QLineEdit* box, const QPoint& at, const std::function<void(int keyAscii)>& typeKey)
{
    QMenu* menu = box->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The paste is the box's own "&Paste", in whatever language the menu speaks; the paste key
    // after a tab is left out where the desktop hides shortcuts in context menus.
    const QString paste = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0) != paste) continue;
        QObject::disconnect(action, &QAction::triggered, box, nullptr);
        QPointer<QLineEdit> guard(box);
        QObject::connect(action, &QAction::triggered, box, [guard, typeKey] {
            if (!guard || guard->isReadOnly()) return;
            for (QChar c : QGuiApplication::clipboard()->text())
                if (c.isPrint()) typeKey(c.unicode());
        });
    }
    menu->popup(at);
}

} // namespace

bool filterPaste(QLineEdit* box, QEvent* event, const std::function<void(int keyAscii)>& typeKey)
{
    // The event is looked at first: a box being destroyed (no longer a line edit) still sends its
    // filters the focus change, never a key or a click.
    QClipboard::Mode mode = QClipboard::Clipboard;
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!box || box->isReadOnly() || !drop->mimeData()->hasText()) return false;
        // Typed where it is dropped. A copy: text dragged within the box stays where it was too.
        box->deselect();
        box->setCursorPosition(box->cursorPositionAt(drop->position().toPoint()));
        for (QChar c : drop->mimeData()->text())
            if (c.isPrint()) typeKey(c.unicode());
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        if (!box || box->isReadOnly()) return false;
        popUpContextMenu(box, static_cast<QContextMenuEvent*>(event)->globalPos(), typeKey);
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) return false;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton
            || !QGuiApplication::clipboard()->supportsSelection())
            return false;
        mode = QClipboard::Selection;
    } else {
        return false;
    }
    if (!box || box->isReadOnly()) return false;
    const QString text = QGuiApplication::clipboard()->text(mode);
    for (QChar c : text)
        if (c.isPrint()) typeKey(c.unicode());
    return true;
}

QObject* installKeyFilter(QLineEdit* box, KeyFilter filter)
{
    if (!box) return nullptr;
    auto* f = new KeyFilterObject(box, filter);
    box->installEventFilter(f);
    return f;
}

} // namespace qz
