// A slider with a selection band: the stretch of the groove from its minimum over `length`
// values is marked, as the scroll slider marks the images already played.
#pragma once

#include <QSlider>

namespace qz::viewer {

class SelectionSlider : public QSlider {
    Q_OBJECT
public:
    explicit SelectionSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The band covers the values minimum to minimum + length; 0 or less shows none.
    void setSelectionLength(int length);
    int selectionLength() const { return selection_; }
    // The band's colour.
    static QColor bandColour();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int selection_ = 0;
};

} // namespace qz::viewer
