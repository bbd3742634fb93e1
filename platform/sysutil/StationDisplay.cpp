/*
 * Keeps the process-wide station display area and the colour-depth and screen-size providers under
 * one mutex. The provider setters swap in a new function and return the old one, so tests can
 * install and restore fakes. Providers are copied out under the lock and called outside it.
 */
#include "platform/sysutil/SystemUtility.h"

#include <QGuiApplication>
#include <QScreen>
#include <mutex>

namespace qz {

namespace {
std::mutex gDisplayMutex;
std::optional<DisplayArea> gDisplayArea;
ColourDepthProvider gDepthProvider;
ScreenSizeProvider gScreenProvider;
} // namespace

std::optional<DisplayArea> stationDisplayArea()
{
    std::lock_guard lock(gDisplayMutex);
    return gDisplayArea;
}

void resetStationDisplayArea()
{
    std::lock_guard lock(gDisplayMutex);
    gDisplayArea.reset();
}

ColourDepthProvider setColourDepthProvider(ColourDepthProvider provider)
{
    std::lock_guard lock(gDisplayMutex);
    std::swap(gDepthProvider, provider);
    return provider;
}

ScreenSizeProvider setScreenSizeProvider(ScreenSizeProvider provider)
{
    std::lock_guard lock(gDisplayMutex);
    std::swap(gScreenProvider, provider);
    return provider;
}

bool setStationDisplayArea(int32_t width, int32_t height)
{
    // Non-positive sizes are refused.
    if (width <= 0 || height <= 0) return false;
    ScreenSizeProvider provider;
    {
        std::lock_guard lock(gDisplayMutex);
        provider = gScreenProvider;
    }
    // Asked outside the lock: the provider may look at the windows.
    if (const auto screen = provider ? provider() : std::nullopt)
        if (screen->width < width || screen->height < height) return false;
    std::lock_guard lock(gDisplayMutex);
    gDisplayArea = DisplayArea { width, height };
    return true;
}

int colourDepth(QZ_HWND dc)
{
    ColourDepthProvider provider;
    {
        std::lock_guard lock(gDisplayMutex);
        provider = gDepthProvider;
    }
    if (provider) return provider(dc);
    // Qt's screen is asked only when the application is a GUI one; otherwise the depth falls back
    // to 24.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->depth();
    return 24; // drawing targets are 24-bit pictures
}

} // namespace qz
