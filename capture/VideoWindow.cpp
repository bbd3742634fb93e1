/*
 * Shows a device's frames in a small child widget of a Qt window. Each frame arrives on the
 * device's thread, is sampled down to an 80 x 60 RGB picture and stored in the shared `Shown`
 * under its mutex. A queued call then asks the widget to repaint, and `paintEvent` draws the
 * stored picture under the same mutex. The widget is made and deleted on the Qt thread through
 * `onQtThread`, so the device thread never touches it directly.
 */
#include "capture/VideoWindow.h"

#include "platform/messaging/QtWindow.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <mutex>

namespace qz {
namespace {

constexpr QRect kVideoRect { 60, 60, 80, 60 };

// What the device's thread and the window share: the newest picture at the window's size.
struct Shown {
    std::mutex m;
    QImage picture;
    std::atomic<bool> repaintQueued { false };
    // A QPointer goes null when the widget is deleted, so a repaint queued before destruction
    // finds nothing and does nothing.
    QPointer<QWidget> widget; // the Qt thread only
};

class VideoWidget : public QWidget {
public:
    VideoWidget(QWidget* owner, std::shared_ptr<Shown> shown)
        : QWidget(owner)
        , shown_(std::move(shown))
    {
        // Either branch of paintEvent covers the whole rectangle, so Qt need not clear the
        // background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(kVideoRect);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        std::lock_guard lock(shown_->m);
        if (shown_->picture.isNull())
            painter.fillRect(rect(), Qt::black);
        else
            painter.drawImage(rect(), shown_->picture);
    }

private:
    std::shared_ptr<Shown> shown_;
};

// Runs `f` on the Qt windows' thread: at once when called there, queued otherwise.
template <typename F> void onQtThread(F&& f)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application, `f` is dropped and never runs.
    if (!app) return;
    if (QThread::currentThread() == app->thread())
        f();
    else
        QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::QueuedConnection);
}

class QtVideoWindow : public VideoWindow {
public:
    explicit QtVideoWindow(QZ_HWND owner)
        : shown_(std::make_shared<Shown>())
    {
        onQtThread([shown = shown_, owner] {
            for (QWidget* w : QApplication::allWidgets()) {
                // When no widget matches, `widget` stays null: frames are still stored but never
                // drawn.
                if (widgetHandle(w) != owner) continue;
                shown->widget = new VideoWidget(w, shown);
                shown->widget->show();
                return;
            }
        });
    }
    ~QtVideoWindow() override
    {
        // Hidden and taken from its owner on the Qt thread; no frame comes any more.
        onQtThread([shown = shown_] { delete shown->widget.data(); });
    }

    void show(std::span<const uint8_t> frame, int width, int height) override
    {
        // Rejects sizes that would make the row reads below run past the frame.
        if (width <= 0 || height <= 0 || frame.size() < size_t(width) * size_t(height) * 3) return;
        // Sampled down to the window's size at once: the window never holds a whole frame.
        QImage picture(kVideoRect.size(), QImage::Format_RGB888);
        for (int y = 0; y < picture.height(); ++y) {
            // Rows are stored bottom-up, so picture row y reads from the end: for height 480, y 0
            // gives row 479 and y 59 gives 479 - 472 = 7.
            const int sy = height - 1 - y * height / picture.height();
            const uint8_t* row = frame.data() + size_t(sy) * size_t(width) * 3;
            uchar* out = picture.scanLine(y);
            for (int x = 0; x < picture.width(); ++x) {
                // For width 640, x 79 samples pixel 79 * 640 / 80 = 632.
                const uint8_t* p = row + size_t(x * width / picture.width()) * 3;
                // Swaps the BGR source into the RGB order of Format_RGB888.
                out[3 * x] = p[2];
                out[3 * x + 1] = p[1];
                out[3 * x + 2] = p[0];
            }
        }
        {
            std::lock_guard lock(shown_->m);
            shown_->picture = std::move(picture);
        }
        QCoreApplication* app = QCoreApplication::instance();
        // Only the first frame since the last repaint queues a call; later frames just replace the
        // stored picture.
        if (!app || shown_->repaintQueued.exchange(true)) return;
        QMetaObject::invokeMethod(
            app,
            [shown = shown_] {
                // Cleared before the update, so a frame stored after this point queues a fresh
                // repaint.
                shown->repaintQueued = false;
                if (shown->widget) shown->widget->update();
            },
            Qt::QueuedConnection);
    }

private:
    std::shared_ptr<Shown> shown_;
};

} // namespace

std::unique_ptr<VideoWindow> qtVideoWindow(QZ_HWND owner)
{
    // A QApplication is required, not just a core application, since widgets are needed.
    if (!owner || !qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    return std::make_unique<QtVideoWindow>(owner);
}

} // namespace qz
