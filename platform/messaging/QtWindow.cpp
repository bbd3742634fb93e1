#include "platform/messaging/QtWindow.h"

#include "platform/messaging/WindowTable.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QVariant>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>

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
    PostedMessage message; // the lParam changes while the event waits, under the sink's lock
};

// Posts become events of the receiver, queued on its (the UI) thread in the order they came.
// The receiver ends only after its window has left the table, so no post reaches a dead one.
class QtSink : public MessageSink {
public:
    explicit QtSink(QObject* receiver)
        : receiver_(receiver)
    {
    }
    void post(const PostedMessage& m) override
    {
        auto* e = new PostedEvent(m);
        {
            // Known before it can be delivered, so delivery always finds it.
            std::lock_guard lock(m_);
            last_ = e;
        }
        QCoreApplication::postEvent(receiver_, e);
    }
    bool replaceLast(const PostedMessage& m) override
    {
        std::lock_guard lock(m_);
        if (!last_ || last_->message.msg != m.msg || last_->message.wParam != m.wParam) return false;
        last_->message.lParam = m.lParam;
        return true;
    }
    // The message of an event being delivered, which no later post may change any more.
    PostedMessage take(PostedEvent* e)
    {
        std::lock_guard lock(m_);
        if (last_ == e) last_ = nullptr;
        return e->message;
    }

private:
    QObject* const receiver_;
    std::mutex m_;
    PostedEvent* last_ = nullptr; // the last event posted while it waits
};

// A child of the widget, so it ends with the widget and takes the handle with it; Qt drops
// the events still queued for it.
class WindowBinding : public QObject {
public:
    explicit WindowBinding(QWidget* widget)
        : QObject(widget)
        , sink_(std::make_shared<QtSink>(this))
        , handle(createSinkWindow(sink_, {}))
    {
    }
    ~WindowBinding() override { qzDestroyWindow(handle); }

private:
    const std::shared_ptr<QtSink> sink_;

public:
    const QZ_HWND handle;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != postedEventType()) return QObject::event(e);
        deliverMessage(sink_->take(static_cast<PostedEvent*>(e)));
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

namespace {
std::atomic<bool> gPostedOnly { false };
} // namespace

void pumpCallerEvents(int maxMs)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread()) return;
    if (gPostedOnly.load())
        QCoreApplication::sendPostedEvents();
    else
        QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
}

void deliverOnlyPostedEvents()
{
    gPostedOnly = true;
}

} // namespace qz
