/*
 * Walks a window's widgets and swaps the text numbers set in the designer for texts from the
 * program's table. FormLocaliser sets the window title and then recurses through the children,
 * choosing by widget type. textNumber reads each tag, caption or tool tip as a number, and a
 * property changes only when the table holds that number.
 */
#include "shared/qt/FormTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVariant>
#include <QWidget>

namespace qz {
namespace {

class FormLocaliser {
public:
    FormLocaliser(QWidget* window, Program program)
        : window_(window)
        , program_(program)
    {
    }

    void run()
    {
        if (auto t = textOf(window_->property(kTagProperty))) window_->setWindowTitle(*t);
        walkChildren(window_);
    }

private:
    std::optional<QString> textOf(int number) const
    {
        const auto text = resText(program_, number);
        if (!text) return std::nullopt;
        return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
    }
    std::optional<QString> textOf(const QVariant& tag) const
    {
        const auto n = textNumber(tag);
        return n ? textOf(*n) : std::nullopt;
    }
    std::optional<QString> textOf(const QString& caption) const
    {
        const auto n = textNumber(caption);
        return n ? textOf(*n) : std::nullopt;
    }

    void walkChildren(QObject* parent)
    {
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w) continue;
            // Menus are checked before the window test because a QMenu is itself a window and
            // would otherwise be skipped.
            if (auto* menu = qobject_cast<QMenu*>(w)) {
                localiseMenu(menu);
                continue;
            }
            if (w->isWindow()) continue; // a window of its own is localised by its own load
            localiseWidget(w);
        }
    }

    void localiseMenu(QMenu* menu)
    {
        if (auto t = textOf(menu->title())) menu->setTitle(*t);
        // Menu actions carry no tag; their own text holds the number.
        for (QAction* a : menu->actions())
            if (auto t = textOf(a->text())) a->setText(*t);
        walkChildren(menu);
    }

    void localiseWidget(QWidget* w)
    {
        if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            // Actions that open a menu are skipped here; their titles change when their QMenu is
            // reached as a child.
            for (QAction* a : bar->actions())
                if (!a->menu())
                    if (auto t = textOf(a->text())) a->setText(*t);
            walkChildren(bar);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (auto t = textOf(tabs->tabData(i))) tabs->setTabText(i, *t);
                if (auto t = textOf(tabs->tabToolTip(i))) tabs->setTabToolTip(i, *t);
            }
        } else if (auto* toolBar = qobject_cast<QToolBar*>(w)) {
            for (QAction* a : toolBar->actions())
                if (auto t = textOf(a->property(kTagProperty))) a->setToolTip(*t);
            // Only the bar's direct child widgets are visited; nothing deeper is walked.
            tagsToToolTips(toolBar);
        } else if (auto* status = qobject_cast<QStatusBar*>(w)) {
            tagsToToolTips(status);
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            if (QTreeWidgetItem* header = tree->headerItem())
                for (int c = 0; c < tree->columnCount(); ++c)
                    if (auto t = textOf(header->data(c, kTagRole))) header->setText(c, *t);
            // A tree widget's own tag and its children are not visited; only its header and tool
            // tip change.
            replaceToolTip(w);
        } else {
            // A tagged widget without a caption, such as a line edit, keeps its text, but its tool
            // tip and children are still handled.
            if (auto t = textOf(w->property(kTagProperty))) setCaption(w, *t);
            replaceToolTip(w);
            walkChildren(w);
        }
    }

    // Buttons of a tool bar and panels of a status bar: the tag is the tool tip.
    void tagsToToolTips(QWidget* bar)
    {
        for (QObject* child : bar->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || w->isWindow()) continue;
            // A numeric tag wins, and then the widget's own tool tip is not looked up.
            if (auto t = textOf(w->property(kTagProperty)))
                w->setToolTip(*t);
            else
                replaceToolTip(w);
        }
    }

    void replaceToolTip(QWidget* w)
    {
        if (auto t = textOf(w->toolTip())) w->setToolTip(*t);
    }

    static void setCaption(QWidget* w, const QString& text)
    {
        if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->setText(text);
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            group->setTitle(text);
    }

    QWidget* window_;
    Program program_;
};

} // namespace

std::optional<int> textNumber(const QString& text)
{
    bool ok = false;
    // trimmed() lets " 12 " count as 12, and base 10 rejects "0x1A". The 16-bit range leaves 40000
    // alone as not a text number.
    const int n = text.trimmed().toInt(&ok, 10);
    if (!ok || n < -32768 || n > 32767) return std::nullopt;
    return n;
}

std::optional<int> textNumber(const QVariant& tag)
{
    if (!tag.isValid()) return std::nullopt;
    // A set tag goes through its string form, so an int 12 and the text "12" give the same number.
    return textNumber(tag.toString());
}

void qzLoadFormTexts(QWidget* window, Program program)
{
    if (window) FormLocaliser(window, program).run();
}

} // namespace qz
