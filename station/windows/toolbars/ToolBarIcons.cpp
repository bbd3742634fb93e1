/*
 * Paints each bar picture with QPainter onto a transparent square pixmap and wraps it as a QIcon.
 * The four public functions keep their pictures in function-static maps, so a key is painted on
 * its first request and read from the map afterwards. All shapes are drawn on a 24-unit grid: the
 * 16-pixel panels and 32-pixel top-bar pictures scale the painter so the same coordinates fill
 * their size. An image no case handles gives a transparent picture, or a null icon in
 * verticalBarImage, and is cached like any other.
 */
#include "station/windows/toolbars/ToolBarIcons.h"

#include "station/core/mosaic/MosaicGeometry.h"
#include "station/windows/WinUnits.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <map>

namespace qz::inline station {

namespace {

// The side in pixels of every left- and right-bar picture, and the grid all pictures are drawn in.
constexpr int kSize = 24;
const QColor kNavy = winColor(0x800000);

// The pixmap starts transparent, so only what paint draws shows; the painter is ended before the
// pixmap is taken into the icon.
QIcon drawn(int size, const std::function<void(QPainter&)>& paint)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    p.end();
    return QIcon(pixmap);
}

// Centres bold Arial text of the given pixel height in r; the numbers and letters of several
// pictures go through here.
void label(QPainter& p, const QRectF& r, const QString& text, int pixelSize, const QColor& colour)
{
    QFont f("Arial");
    f.setPixelSize(pixelSize);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

// n is the camera number shown, 1..32; movable cameras get two red triangles at opposite corners.
QIcon camera(int n, bool movable)
{
    return drawn(kSize, [&](QPainter& p) {
        p.setPen(QPen(kNavy, 1));
        p.setBrush(QColor(220, 228, 240));
        p.drawRoundedRect(QRectF(1.5, 3.5, 21, 17), 3, 3);
        label(p, QRectF(1, 3, 22, 18), QString::number(n), 11, kNavy);
        if (movable) {
            // Pan arrows at the corners: the camera moves.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 0, 0));
            p.drawPolygon(QPolygonF({ QPointF(0, 2), QPointF(6, 0), QPointF(4, 6) }));
            p.drawPolygon(QPolygonF({ QPointF(24, 22), QPointF(18, 24), QPointF(20, 18) }));
        }
    });
}

// A page with its top-right corner folded, numbered n.
QIcon page(int n)
{
    return drawn(kSize, [&](QPainter& p) {
        p.setPen(QPen(kNavy, 1));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({ QPointF(4.5, 1.5), QPointF(15.5, 1.5), QPointF(20.5, 6.5),
            QPointF(20.5, 22.5), QPointF(4.5, 22.5) }));
        label(p, QRectF(3, 5, 18, 17), QString::number(n), 11, kNavy);
    });
}

// The style's first page as the mosaic lays it out, scaled down.
QIcon style(int s)
{
    return drawn(kSize, [&](QPainter& p) {
        // sx maps 1024 pixels' worth of twips onto the 22-pixel area, sy maps 768 onto 17: a tile
        // starting halfway across lands at x 1 + 11 + 0.5 = 12.5.
        const double sx = 22.0 / (1024 * kScreenTwipsPerPixel);
        const double sy = 17.0 / (768 * kScreenTwipsPerPixel);
        p.setPen(Qt::NoPen);
        p.setBrush(kNavy);
        p.drawRect(QRectF(1, 3.5, 22, 17));
        p.setBrush(QColor(120, 170, 230));
        for (int tile : pageTiles(s, 1)) {
            const auto r = tileRect(s, tile);
            // tileRect may give no rectangle for a tile; such tiles are skipped.
            if (!r) continue;
            // Each tile is inset half a pixel on every side so the navy ground shows between
            // neighbours; max keeps a tiny tile at least one pixel wide and high.
            p.drawRect(QRectF(1 + r->left * sx + 0.5, 3.5 + r->top * sy + 0.5,
                std::max(1.0, r->width * sx - 1), std::max(1.0, r->height * sy - 1)));
        }
    });
}

// A speaker cone and two sound arcs drawn from (x, y), with scale multiplying every offset; at
// scale 1 it reaches from y + 2 to y + 22.
void speaker(QPainter& p, double x, double y, double scale)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    p.drawPolygon(QPolygonF({ QPointF(x, y + 7 * scale), QPointF(x + 5 * scale, y + 7 * scale),
        QPointF(x + 11 * scale, y + 2 * scale), QPointF(x + 11 * scale, y + 22 * scale),
        QPointF(x + 5 * scale, y + 17 * scale), QPointF(x, y + 17 * scale) }));
    p.setPen(QPen(kNavy, 1.5 * scale));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree: a start of -60 and a span of 120 draw the arc from
    // -60 to 60 degrees, opening to the right.
    p.drawArc(QRectF(x + 8 * scale, y + 6 * scale, 8 * scale, 12 * scale), -60 * 16, 120 * 16);
    p.drawArc(QRectF(x + 8 * scale, y + 2 * scale, 14 * scale, 20 * scale), -60 * 16, 120 * 16);
}

// A line with a filled head at to: u is the unit direction and n its normal, so the head reaches 2
// beyond to, 4 back, and 4 to each side.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour)
{
    p.setPen(QPen(colour, 2));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({ to + u * 2, to - u * 4 + n * 4, to - u * 4 - n * 4 }));
}

// Pictures for the Diversos and VelComunication lists by image number; 13 and any number not
// listed draw nothing.
QIcon action(int image)
{
    return drawn(kSize, [&](QPainter& p) {
        switch (image) {
        case 8: // local recording
            p.setPen(QPen(QColor(90, 0, 0), 1));
            p.setBrush(QColor(220, 0, 0));
            p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
            break;
        case 9: // picture adjustment: half light, half dark
            p.setPen(QPen(kNavy, 1.5));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(3, 3, 18, 18));
            p.setBrush(kNavy);
            p.drawPie(QRectF(3, 3, 18, 18), 90 * 16, 180 * 16);
            break;
        case 10: // communication: a monitor with its lines
            p.setPen(QPen(kNavy, 1.5));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(2.5, 3.5, 19, 14));
            p.drawLine(QPointF(8, 21), QPointF(16, 21));
            p.setPen(QPen(QColor(0, 128, 0), 1.5));
            for (int y : { 7, 10, 13 })
                p.drawLine(QPointF(5, y), QPointF(y == 13 ? 12 : 18, y));
            break;
        case 11: // movable camera: four arrows
            arrow(p, { 12, 12 }, { 12, 2 }, kNavy);
            arrow(p, { 12, 12 }, { 12, 22 }, kNavy);
            arrow(p, { 12, 12 }, { 2, 12 }, kNavy);
            arrow(p, { 12, 12 }, { 22, 12 }, kNavy);
            break;
        case 12: // analog sequencer: a circle of arrows
            p.setPen(QPen(kNavy, 2));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 300 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(kNavy);
            p.drawPolygon(QPolygonF({ QPointF(17, 2), QPointF(22, 8), QPointF(15, 9) }));
            label(p, QRectF(4, 4, 16, 16), "A", 8, kNavy);
            break;
        case 14: // fast
        case 15: // faster
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 128, 0));
            // Image 15 draws two triangles 9 apart starting at x 3, image 14 a single one at x 7,
            // so both sit near the centre.
            for (int i = 0; i < (image == 15 ? 2 : 1); ++i) {
                const double x = (image == 15 ? 3 : 7) + i * 9;
                p.drawPolygon(QPolygonF({ QPointF(x, 5), QPointF(x + 10, 12), QPointF(x, 19) }));
            }
            break;
        case 16: // quality
        case 17: { // better quality: a finer grid of the same picture
            // The same 18-pixel square either way: 3 cells of 6 pixels or 6 cells of 3, in a
            // checkerboard.
            const int cells = image == 17 ? 6 : 3;
            const double cell = 18.0 / cells;
            for (int y = 0; y < cells; ++y)
                for (int x = 0; x < cells; ++x) {
                    p.setPen(Qt::NoPen);
                    p.setBrush((x + y) % 2 ? kNavy : QColor(120, 170, 230));
                    p.drawRect(QRectF(3 + x * cell, 3 + y * cell, cell, cell));
                }
            break;
        }
        case 18: // audible motion warning
            speaker(p, 2, 0, 1.0);
            break;
        default:
            break;
        }
    });
}

QIcon panel(const QString& key)
{
    return drawn(16, [&](QPainter& p) {
        // Panels are 16 pixels, so the painter is scaled by 16/24 and the shapes below keep their
        // 24-unit coordinates.
        p.scale(16.0 / kSize, 16.0 / kSize);
        if (key == "Header") { // the server
            p.setPen(QPen(kNavy, 1.5));
            p.setBrush(QColor(220, 228, 240));
            p.drawRect(QRectF(6.5, 1.5, 11, 21));
            for (int y : { 6, 10, 14 })
                p.drawLine(QPointF(9, y), QPointF(15, y));
        } else if (key == "Web_Serv") {
            p.setPen(QPen(QColor(0, 90, 200), 1.5));
            p.setBrush(QColor(200, 225, 255));
            p.drawEllipse(QRectF(2, 2, 20, 20));
            p.drawEllipse(QRectF(8, 2, 8, 20));
            p.drawLine(QPointF(2, 12), QPointF(22, 12));
        } else if (key == "Rec_Serv") {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(220, 0, 0));
            p.drawEllipse(QRectF(3, 3, 18, 18));
        } else if (key == "Output_Serv") {
            p.setPen(QPen(kNavy, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(2, 5, 10, 14));
            arrow(p, { 8, 12 }, { 22, 12 }, QColor(220, 120, 0));
        } else if (key == "Input_Serv") {
            p.setPen(QPen(kNavy, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(12, 5, 10, 14));
            arrow(p, { 1, 12 }, { 16, 12 }, QColor(0, 140, 0));
        } else if (key == "Alarm_Serv") {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(220, 0, 0));
            p.drawPolygon(QPolygonF({ QPointF(12, 1), QPointF(23, 22), QPointF(1, 22) }));
            label(p, QRectF(1, 6, 22, 16), "!", 14, Qt::white);
        } else if (key == "SeqDig_Serv" || key == "SeqAnal_Serv") {
            p.setPen(QPen(kNavy, 2));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(3, 3, 18, 18), 30 * 16, 300 * 16);
            label(p, QRectF(3, 3, 18, 18), key == "SeqDig_Serv" ? "D" : "A", 11, kNavy);
        } else if (key == "FalanteDm_Serv") {
            speaker(p, 2, 0, 1.0);
        }
    });
}

// Inputs are shown on disabled buttons: their state must read as clearly as on enabled ones.
QIcon point(const QString& key)
{
    QIcon icon = drawn(kSize, [&](QPainter& p) {
        // Any other key leaves the picture transparent.
        if (key != "On" && key != "Off" && key != "Off_PB") return;
        const QColor fill = key == "On" ? QColor(0, 220, 0)
            : key == "Off"              ? QColor(0, 90, 0)
                                        : QColor(170, 170, 170);
        p.setPen(QPen(key == "Off_PB" ? QColor(120, 120, 120) : QColor(0, 60, 0), 1.5));
        p.setBrush(fill);
        p.drawEllipse(QRectF(3, 3, 18, 18));
        if (key == "On") {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(220, 255, 220));
            p.drawEllipse(QRectF(7, 6, 6, 5));
        }
    });
    // The same pixmap is registered for the Disabled mode, so Qt shows it unchanged on a disabled
    // button instead of greying it.
    icon.addPixmap(icon.pixmap(kSize, kSize), QIcon::Disabled);
    return icon;
}

QIcon horizontal(int image)
{
    return drawn(32, [&](QPainter& p) {
        // Top-bar pictures are 32 pixels, scaled from the 24-unit grid; images 3 and 7 and any
        // number not listed draw nothing.
        p.scale(32.0 / kSize, 32.0 / kSize);
        switch (image) {
        case 1: // end the station
            p.setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(4, 5, 16, 16), 120 * 16, -240 * 16);
            p.drawLine(QPointF(12, 2), QPointF(12, 12));
            break;
        case 2: // control panel: sliders
            p.setPen(QPen(kNavy, 1.5));
            for (int x : { 5, 12, 19 })
                p.drawLine(QPointF(x, 3), QPointF(x, 21));
            p.setBrush(QColor(220, 120, 0));
            p.drawRect(QRectF(2.5, 13, 5, 4));
            p.drawRect(QRectF(9.5, 6, 5, 4));
            p.drawRect(QRectF(16.5, 15, 5, 4));
            break;
        case 4: // event log: a page of lines
            p.setPen(QPen(kNavy, 1.5));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 2.5, 15, 19));
            for (int y : { 7, 11, 15 })
                p.drawLine(QPointF(7, y), QPointF(17, y));
            break;
        case 5: // recorded images: a film frame with play
            p.setPen(Qt::NoPen);
            p.setBrush(kNavy);
            p.drawRect(QRectF(1, 4, 22, 16));
            p.setBrush(Qt::white);
            // Sprocket holes every 4 pixels from x 3, at 3, 7, 11, 15 and 19, along both edges of
            // the frame.
            for (int x = 3; x < 22; x += 4) {
                p.drawRect(QRectF(x, 5.5, 2, 2));
                p.drawRect(QRectF(x, 16.5, 2, 2));
            }
            p.setBrush(QColor(0, 200, 0));
            p.drawPolygon(QPolygonF({ QPointF(9, 8.5), QPointF(16, 12), QPointF(9, 15.5) }));
            break;
        case 6: // about
            p.setPen(QPen(kNavy, 1.5));
            p.setBrush(QColor(220, 228, 240));
            p.drawEllipse(QRectF(2, 2, 20, 20));
            label(p, QRectF(2, 2, 20, 20), "i", 14, kNavy);
            break;
        case 8: // connect: a plug and its socket
            p.setPen(QPen(kNavy, 2));
            p.setBrush(QColor(220, 228, 240));
            p.drawRoundedRect(QRectF(3, 8, 9, 8), 2, 2);
            p.drawLine(QPointF(12, 10), QPointF(16, 10));
            p.drawLine(QPointF(12, 14), QPointF(16, 14));
            p.drawLine(QPointF(1, 12), QPointF(3, 12));
            p.setPen(QPen(QColor(0, 140, 0), 2));
            p.drawLine(QPointF(19, 6), QPointF(19, 18));
            break;
        case 9: // chat: two speech bubbles
            p.setPen(QPen(kNavy, 1.2));
            p.setBrush(QColor(200, 225, 255));
            p.drawRoundedRect(QRectF(1.5, 2.5, 14, 10), 3, 3);
            p.setBrush(QColor(255, 240, 200));
            p.drawRoundedRect(QRectF(8.5, 10.5, 14, 10), 3, 3);
            break;
        case 10: // minimise
            p.setPen(QPen(kNavy, 1.5));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3.5, 3.5, 17, 15));
            p.setBrush(kNavy);
            p.drawRect(QRectF(3.5, 3.5, 17, 3));
            p.setPen(QPen(kNavy, 3));
            p.drawLine(QPointF(7, 21), QPointF(17, 21));
            break;
        default:
            break;
        }
    });
}

// Looks the key up first and calls make only on a miss, storing its result; the stored icon is
// returned by value.
template <typename Key>
QIcon cached(std::map<Key, QIcon>& cache, const Key& key, const std::function<QIcon()>& make)
{
    const auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    return cache[key] = make();
}

} // namespace

QIcon verticalBarImage(VerticalToolbar bar, int image)
{
    // Keyed by bar and image together, since the same number names different pictures in different
    // lists; a pair that matches no list is cached as a null icon too.
    static std::map<std::pair<VerticalToolbar, int>, QIcon> cache;
    const auto key = std::make_pair(bar, image);
    const auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    QIcon icon;
    switch (bar) {
    case VerticalToolbar::Estilo:
        // isMosaicStyle decides which style numbers have a picture.
        if (isMosaicStyle(image)) icon = style(image);
        break;
    case VerticalToolbar::SelCamera:
        // Images 33..64 reuse the numbers 1..32 with the movable marks: 33 is camera 1 movable, 64
        // camera 32 movable.
        if (image >= 1 && image <= 64) icon = camera((image - 1) % 32 + 1, image > 32);
        break;
    case VerticalToolbar::Pagina:
        // Images 129..136 are pages numbered 1..8.
        if (image >= 129 && image <= 136) icon = page(image - 128);
        break;
    case VerticalToolbar::Diversos:
    case VerticalToolbar::VelComunication:
        // Both lists share the action pictures for 8..18.
        if (image >= 8 && image <= 18) icon = action(image);
        break;
    }
    cache[key] = icon;
    return icon;
}

QIcon serverPanelImage(const QString& key)
{
    static std::map<QString, QIcon> cache;
    return cached<QString>(cache, key, [&] { return panel(key); });
}

QIcon pointImage(const QString& key)
{
    static std::map<QString, QIcon> cache;
    return cached<QString>(cache, key, [&] { return point(key); });
}

QIcon horizontalBarImage(int image)
{
    static std::map<int, QIcon> cache;
    return cached<int>(cache, image, [&] { return horizontal(image); });
}

} // namespace qz::station
