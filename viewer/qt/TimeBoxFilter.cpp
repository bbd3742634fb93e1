/*
 * Attaches a key filter, owned by the line edit, to a time box. Focus-in selects the box's text.
 * Typed keys that have an ASCII code, and each character of pasted or dropped text, go to the
 * handler with a snapshot of the box's text, cursor and selection. The handler's result can
 * replace the text, move the cursor to the end, post a Tab, and swallow the key.
 */
#include "viewer/qt/TimeBoxFilter.h"

#include "shared/qt/KeyFilters.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace qz::viewer {

namespace {

class TimeBoxFilter : public QObject {
public:
    // The box is the QObject parent, so the filter is deleted with the box.
    TimeBoxFilter(QLineEdit* box, TimeKeyHandler handler)
        : QObject(box)
        , box_(box)
        , handler_(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (focusArrives(event)) {
            qzSelectText(box_);
            return false;
        }
        // Pasted and dropped text is typed, one character at a time.
        if (filterPaste(box_, event, [this](int key) {
                // The paste itself is consumed, so a character the handler lets through has to be
                // inserted by hand.
                if (!typed(key)) box_->insert(QString(QChar(key)));
            }))
            return true;
        if (event->type() != QEvent::KeyPress) return false;
        const int key = keyAsciiOf(*static_cast<QKeyEvent*>(event));
        // Keys without an ASCII code, such as arrows, reach the box untouched.
        if (key < 0) return false;
        return typed(key);
    }

private:
    // Runs the filter on one typed character; true when it swallowed the key.
    bool typed(int key)
    {
        const TimeKeyResult r = handler_(edit(), key);
        if (r.newText) box_->setText(QString::fromStdString(*r.newText));
        if (r.postEnd) box_->end(false);
        // Posted rather than sent, so the Tab is handled after the current key has finished.
        if (r.postTab)
            QApplication::postEvent(box_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
        return r.swallow;
    }

    TimeBoxEdit edit() const
    {
        // With no selection, both its start and its length are passed as 0.
        const bool selected = box_->hasSelectedText();
        return TimeBoxEdit(box_->text().toStdString(), box_->cursorPosition(),
            selected ? box_->selectionStart() : 0,
            selected ? static_cast<int>(box_->selectedText().size()) : 0);
    }

    QLineEdit* box_;
    TimeKeyHandler handler_;
};

} // namespace

void installTimeBoxFilter(QLineEdit* box, TimeKeyHandler handler)
{
    box->installEventFilter(new TimeBoxFilter(box, std::move(handler)));
}

} // namespace qz::viewer
