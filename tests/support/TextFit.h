// Finds the texts of a window that its controls do not show whole: its title, labels, buttons,
// check boxes, column headers, tabs and the captions of icon views, measured with the fonts the
// window really uses.
#pragma once

#include <QObject>

#include <set>
#include <string>
#include <vector>

class QWidget;

namespace qz::test {

// One line per text that is cut off or runs into a neighbouring control: what and where. Only
// controls that are shown when the window is shown count.
std::vector<std::string> clippedTexts(QWidget* window);

// A dialog's frame is fixed: one line when the window can be resized (the window manager then
// draws a resizing edge along its bottom) and one when it shows a size grip.
std::vector<std::string> unfixedFrame(QWidget* window);

// Notes the windows that could be resized when they were first shown: a window manager chooses a
// window's frame when it maps it, and keeps the resizing edge it drew after the size is fixed.
class FrameAtFirstShow : public QObject {
public:
    FrameAtFirstShow();
    ~FrameAtFirstShow() override;
    // One line when the window was resizable when first shown.
    std::vector<std::string> faults(const QWidget* window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::set<const QObject*> seen_;
    std::set<const QObject*> resizable_;
};

} // namespace qz::test
