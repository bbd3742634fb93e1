#include "platform/messaging/QtWindow.h"

#include "platform/messaging/WindowTable.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QVariant>
#include <QWidget>

namespace qz {
namespace {

constexpr const char* kHandleProperty = "qzHwnd";

QEvent::Type postedEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class PostedEvent : public QEvent {
public:
    explicit PostedEvent(const PostedMessage& m)
        : QEvent(postedEventType())
        , message(m)
    {
    }
    const PostedMessage message;
};

// Posts become events of the receiver, queued on its (the UI) thread in the order they came.
// The receiver ends only after its window has left the table, so no post reaches a dead one.
class QtSink : public MessageSink {
public:
    explicit QtSink(QObject* receiver)
        : receiver_(receiver)
    {
    }
    void post(const PostedMessage& m) override { QCoreApplication::postEvent(receiver_, new PostedEvent(m)); }

private:
    QObject* const receiver_;
};

// A child of the widget, so it ends with the widget and takes the handle with it; Qt drops
// the events still queued for it.
class WindowBinding : public QObject {
public:
    explicit WindowBinding(QWidget* widget)
        : QObject(widget)
        , handle(createSinkWindow(std::make_shared<QtSink>(this), {}))
    {
    }
    ~WindowBinding() override { qzDestroyWindow(handle); }

    const QZ_HWND handle;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != postedEventType()) return QObject::event(e);
        deliverMessage(static_cast<PostedEvent*>(e)->message);
        return true;
    }
};

} // namespace

QZ_HWND bindWidget(QWidget* widget)
{
    if (!widget) return 0;
    if (QZ_HWND h = widgetHandle(widget)) return h;
    auto* binding = new WindowBinding(widget);
    widget->setProperty(kHandleProperty, QVariant::fromValue<qulonglong>(binding->handle));
    return binding->handle;
}

QZ_HWND widgetHandle(const QWidget* widget)
{
    if (!widget) return 0;
    auto h = static_cast<QZ_HWND>(widget->property(kHandleProperty).toULongLong());
    return h && windowExists(h) ? h : 0;
}

} // namespace qz
