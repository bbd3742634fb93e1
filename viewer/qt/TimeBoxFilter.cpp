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
    TimeBoxFilter(QLineEdit* box, TimeKeyHandler handler)
        : QObject(box)
        , box_(box)
        , handler_(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            qzSelectText(box_);
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        const int key = keyAsciiOf(*static_cast<QKeyEvent*>(event));
        if (key < 0) return false;
        const TimeKeyResult r = handler_(box_->text().toStdString(), key);
        if (r.newText) box_->setText(QString::fromStdString(*r.newText));
        if (r.postEnd) box_->end(false);
        if (r.postTab)
            QApplication::postEvent(box_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
        return r.swallow;
    }

private:
    QLineEdit* box_;
    TimeKeyHandler handler_;
};

} // namespace

void installTimeBoxFilter(QLineEdit* box, TimeKeyHandler handler)
{
    box->installEventFilter(new TimeBoxFilter(box, std::move(handler)));
}

} // namespace qz::viewer
