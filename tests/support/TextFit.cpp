#include "support/TextFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace qz::test {

namespace {

// The text as drawn: a mnemonic '&' is not shown, "&&" is one '&'.
QString shownText(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

QSize textSize(const QFontMetrics& fm, const QString& text)
{
    const QStringList lines = text.split('\n');
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    return { width, static_cast<int>(lines.size()) * fm.height() };
}

std::string where(const QWidget* w, const QString& text)
{
    return (w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                      : w->objectName().toStdString())
        + " \"" + text.toStdString() + "\"";
}

bool shownWithWindow(const QWidget* w, const QWidget* window)
{
    return w->isVisibleTo(window) && w->width() > 0 && w->height() > 0;
}

// The part of the label's rectangle (in its parent's coordinates) that its text covers.
QRect labelTextRect(const QLabel* label, QSize text)
{
    const QRect box = label->contentsRect();
    const Qt::Alignment a = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    int x = box.left();
    if (a & Qt::AlignRight)
        x = box.right() - text.width() + 1;
    else if (a & Qt::AlignHCenter)
        x = box.left() + (box.width() - text.width()) / 2;
    int y = box.top();
    const int height = std::min(text.height(), box.height());
    if (a & Qt::AlignBottom)
        y = box.bottom() - height + 1;
    else if (a & Qt::AlignVCenter)
        y = box.top() + (box.height() - height) / 2;
    QRect r(x, y, text.width(), height);
    return r.translated(label->pos());
}

// A plain frame drawn as a rule (a heading's line) that the label lies over on purpose: the
// label paints its own background over it.
bool ruleUnder(const QLabel* label, const QWidget* sibling)
{
    if (!label->autoFillBackground() || sibling->metaObject() != &QFrame::staticMetaObject) return false;
    if (!sibling->findChildren<QWidget*>().isEmpty()) return false;
    if (std::min(sibling->width(), sibling->height()) > 4) return false;
    const QObjectList& order = label->parentWidget()->children();
    return order.indexOf(sibling) < order.indexOf(label);
}

void checkLabel(QLabel* label, const QWidget* window, std::vector<std::string>& out)
{
    const QString text = shownText(label->text());
    if (text.trimmed().isEmpty() || !label->pixmap().isNull() || label->textFormat() == Qt::RichText) return;
    const QFontMetrics fm(label->font());
    const QRect box = label->contentsRect().adjusted(
        label->margin(), label->margin(), -label->margin(), -label->margin());
    if (label->wordWrap()) {
        if (label->heightForWidth(label->width()) > label->height() + 1)
            out.push_back("label too short for its wrapped text: " + where(label, text));
        return;
    }
    const QSize need = textSize(fm, text);
    if (need.width() > box.width() + 1 || fm.ascent() > box.height())
        out.push_back("label cut off: " + where(label, text) + " needs " + std::to_string(need.width())
            + " of " + std::to_string(box.width()));
    // Text that runs into a control beside it: the label's drawn text may not cross another
    // shown control of the same parent.
    const QRect drawn = labelTextRect(label, need);
    if (!label->parentWidget()) return;
    for (QObject* o : label->parentWidget()->children()) {
        auto* sibling = qobject_cast<QWidget*>(o);
        if (!sibling || sibling == label || !shownWithWindow(sibling, window) || sibling->isWindow())
            continue;
        if (qobject_cast<QLabel*>(sibling)) continue; // labels over labels are the windows' own design
        if (ruleUnder(label, sibling)) continue;
        if (sibling->testAttribute(Qt::WA_TransparentForMouseEvents)) continue; // a drawn outline, no control
        const QRect other = sibling->geometry();
        const QRect overlap = drawn.intersected(other);
        // A label laid over a picture or frame it belongs to is fine; its text meeting a control
        // at its side is not.
        if (overlap.isEmpty() || other.contains(label->geometry())) continue;
        if (label->geometry().contains(other)) continue;
        out.push_back("label text runs into " + where(sibling, QString()) + ": " + where(label, text));
    }
}

void checkButton(QAbstractButton* button, const QWidget* window, std::vector<std::string>& out)
{
    const QString text = shownText(button->text());
    if (text.trimmed().isEmpty()) return;
    if (auto* tool = qobject_cast<QToolButton*>(button);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    const QFontMetrics fm(button->font());
    const QStyle* style = button->style();
    int need = textSize(fm, text).width();
    if (qobject_cast<QCheckBox*>(button)) {
        need += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button)
            + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    } else if (qobject_cast<QRadioButton*>(button)) {
        need += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button)
            + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    } else {
        need += style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
            + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        if (!button->icon().isNull()) need += button->iconSize().width() + 4;
    }
    if (need > button->width())
        out.push_back("button cut off: " + where(button, text) + " needs " + std::to_string(need) + " of "
            + std::to_string(button->width()));
    if (fm.ascent() > button->height()) out.push_back("button too low for its text: " + where(button, text));
    // A button laid over part of another control: one of the two is not seen whole.
    if (!button->parentWidget()) return;
    for (QObject* o : button->parentWidget()->children()) {
        auto* sibling = qobject_cast<QWidget*>(o);
        if (!sibling || sibling == button || !shownWithWindow(sibling, window) || sibling->isWindow())
            continue;
        const QRect other = sibling->geometry();
        const QRect overlap = button->geometry().intersected(other);
        // Neighbours placed in twips may share a pixel's edge after rounding.
        if (overlap.width() < 2 || overlap.height() < 2 || other.contains(button->geometry())
            || button->geometry().contains(other))
            continue;
        out.push_back("button overlaps " + where(sibling, QString()) + ": " + where(button, text));
    }
}

void checkHeader(QHeaderView* header, std::vector<std::string>& out)
{
    QAbstractItemModel* model = header->model();
    if (!model) return;
    const QFontMetrics fm(header->font());
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i) || header->sectionSize(i) == 0) continue;
        const QString text = model->headerData(i, header->orientation()).toString();
        if (text.trimmed().isEmpty()) continue;
        const int need = fm.horizontalAdvance(text) + 2 * margin;
        // The last section stretches to the view's edge when the header says so.
        int have = header->sectionSize(i);
        const int toEdge = header->viewport()->width() - header->sectionViewportPosition(i);
        if (i == header->count() - 1 && header->stretchLastSection()) have = std::max(have, toEdge);
        // A section that runs past the view's edge shows only what lies before it.
        have = std::min(have, toEdge);
        if (need > have)
            out.push_back("column header cut off: " + where(header->parentWidget(), text) + " needs "
                + std::to_string(need) + " of " + std::to_string(have));
    }
}

void checkTabs(QTabBar* bar, std::vector<std::string>& out)
{
    const QFontMetrics fm(bar->font());
    const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    for (int i = 0; i < bar->count(); ++i) {
        const QString text = shownText(bar->tabText(i));
        const int need = fm.horizontalAdvance(text) + space;
        const QRect r = bar->tabRect(i);
        if (need > r.width() || r.right() >= bar->width()) out.push_back("tab cut off: " + where(bar, text));
    }
}

// Items of an icon view laid out on a grid: each caption, wrapped where the view wraps, fits in
// its cell under the icon.
void checkIconView(QListView* view, std::vector<std::string>& out)
{
    const QSize grid = view->gridSize();
    if (view->viewMode() != QListView::IconMode || !grid.isValid() || !view->model()) return;
    const QFontMetrics fm(view->font());
    const QStyle* style = view->style();
    const int width
        = grid.width() - 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const int height = grid.height() - view->iconSize().height()
        - 2 * (style->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, view) + 1);
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        const QString text = view->model()->index(row, 0, view->rootIndex()).data().toString();
        if (text.trimmed().isEmpty()) continue;
        int widest = 0;
        for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
            widest = std::max(widest, fm.horizontalAdvance(view->wordWrap() ? word : text));
        const int need = view->wordWrap()
            ? fm.boundingRect(QRect(0, 0, width, 10000), Qt::AlignHCenter | Qt::TextWordWrap, text).height()
            : fm.height();
        if (widest > width || need > height) out.push_back("item caption cut off: " + where(view, text));
    }
}

// The title bar of a window: window managers draw the title in a bold face beside the window's
// icon and its close, maximise and minimise buttons, each about as wide as the bar is high.
void checkTitle(const QWidget* window, std::vector<std::string>& out)
{
    const QString title = window->windowTitle();
    if (!window->isWindow() || title.trimmed().isEmpty()) return;
    QFont bold = window->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int need = fm.horizontalAdvance(title) + 4 * (fm.height() + 8);
    if (need > window->width())
        out.push_back("title cut off: " + where(window, title) + " needs " + std::to_string(need) + " of "
            + std::to_string(window->width()));
}

} // namespace

std::vector<std::string> unfixedFrame(QWidget* window)
{
    std::vector<std::string> out;
    if (window->minimumSize() != window->maximumSize())
        out.push_back("resizable frame: " + window->objectName().toStdString());
    for (const QSizeGrip* grip : window->findChildren<QSizeGrip*>())
        if (grip->isVisibleTo(window)) out.push_back("size grip: " + window->objectName().toStdString());
    return out;
}

FrameAtFirstShow::FrameAtFirstShow()
{
    qApp->installEventFilter(this);
}

FrameAtFirstShow::~FrameAtFirstShow()
{
    qApp->removeEventFilter(this);
}

// A window's platform window is shown after the widget's own show handler has run (a message box
// fixes its size there) and just before it is mapped: its size limits then are what a window
// manager sees.
bool FrameAtFirstShow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWindowType()) return false;
    const auto* w = static_cast<const QWindow*>(watched);
    if (!seen_.insert(w).second) return false;
    if (w->minimumSize() != w->maximumSize()) resizable_.insert(w);
    connect(w, &QObject::destroyed, this, [this, w] {
        seen_.erase(w);
        resizable_.erase(w);
    });
    return false;
}

std::vector<std::string> FrameAtFirstShow::faults(const QWidget* window) const
{
    if (!resizable_.contains(window->windowHandle())) return {};
    return { "resizable when first shown: " + window->objectName().toStdString() };
}

std::vector<std::string> clippedTexts(QWidget* window)
{
    std::vector<std::string> out;
    window->ensurePolished();
    checkTitle(window, out);
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!shownWithWindow(w, window)) continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(label, window, out);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            checkButton(button, window, out);
        else if (auto* header = qobject_cast<QHeaderView*>(w))
            checkHeader(header, out);
        else if (auto* bar = qobject_cast<QTabBar*>(w))
            checkTabs(bar, out);
        else if (auto* icons = qobject_cast<QListView*>(w))
            checkIconView(icons, out);
    }
    return out;
}

} // namespace qz::test
