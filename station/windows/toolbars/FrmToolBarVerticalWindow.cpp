/*
 * Draws the left bar with Qt: a navy banner carrying the station's caption and version, five
 * headed grids of buttons built from the controller's tool bars, the server heading and a status
 * row of the server's panels. The controller is made first, the widgets are built from its buttons
 * and panels, and only then does the window become its view. Every click goes to the controller
 * and then to modelChanged, which copies each button's icon, tool tip, enabled, checked and
 * visible state. layOut spreads the sections over the window's height and leaves the bottom to the
 * server heading and panels.
 */
#include "station/windows/toolbars/FrmToolBarVerticalWindow.h"

#include "shared/Twips.h"
#include "shared/qt/FormTexts.h"
#include "shared/qt/WinColour.h"
#include "station/core/CommandLine.h"
#include "station/core/MasterState.h"
#include "station/core/StationText.h"
#include "station/windows/StationVersion.h"
#include "station/windows/toolbars/ToolBarIcons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace qz::inline station {

namespace {

// Design width and height handed to SlideInBar; the width also places the window off screen.
constexpr int kDesignWidth = 4050;
constexpr int kDesignHeight = 9315;
// Width of the banner along the left edge, in twips.
constexpr int kBannerWidth = 240;
constexpr uint32_t kNavyColour = 0x800000;

// Heading text numbers of the five tool bars, in VerticalToolbar order.
constexpr int kHeadingTexts[5] = { 3, 4, 331, 185, 136 };
// Text number of the heading over the server's panels, shown only while the controller's
// serverHeadingShown holds.
constexpr int kServerHeadingText = 309;

// Pixels: the column of buttons right of the banner, each tool bar's button size and columns.
constexpr int kColumnLeft = 23;
// Pixel width of the button column; a heading line reaches 2 pixels past it on each side.
constexpr int kColumnWidth = 240;
struct GridDesign {
    int width;
    int height;
    int columns;
};
// Per section in VerticalToolbar order: button width, height and columns; buttons fill rows left
// to right.
constexpr GridDesign kGrids[5] = {
    { 40, 34, 6 }, // styles
    { 30, 30, 8 }, // cameras
    { 30, 30, 8 }, // pages
    { 40, 34, 6 }, // actions
    { 60, 34, 4 }, // qualities
};
constexpr int kHeadingHeight = 22;

// Flat buttons as on a tool bar; a pressed one sunken and tinted so that it reads at a glance.
constexpr const char* kButtonStyle
    = "QToolButton { border: 1px solid transparent; border-radius: 2px; background: transparent; }"
      "QToolButton:hover:enabled { border: 1px solid #7f9db9; background: #e6edf7; }"
      "QToolButton:checked { border: 1px solid #30508a; background: #b4c8ea; }"
      "QToolButton:checked:disabled { border: 1px solid #9aa6ba; background: #d5dbe6; }";
// Smallest and largest gap between sections, in pixels.
constexpr int kSectionGap = 10;
constexpr int kMaxSectionGap = 48;
constexpr int kStatusBarHeight = 24;

QFrame* headingLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, winColor(kNavyColour));
    line->setPalette(p);
    return line;
}

QLabel* headingLabel(QWidget* parent, int text)
{
    auto* label = new QLabel(parent);
    label->setProperty(kTagProperty, text);
    label->setTextFormat(Qt::PlainText);
    // The filled background hides the line where the label sits over it.
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, winColor(kNavyColour));
    label->setPalette(p);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// The label centred over its line, the line through the label's middle.
void placeHeading(QLabel* label, QFrame* line, int lineY)
{
    // The line runs 2 pixels past the button column on each side.
    line->setGeometry(kColumnLeft - 2, lineY, kColumnWidth + 4, 3);
    label->adjustSize();
    const int x1 = line->x();
    const int x2 = line->x() + line->geometry().width();
    // Centred on the line both ways; raise keeps the label above the line whatever their creation
    // order.
    label->move((x1 + x2 - label->sizeHint().width()) / 2, lineY + 1 - label->sizeHint().height() / 2);
    label->raise();
}

} // namespace

FrmToolBarVerticalWindow::FrmToolBarVerticalWindow(VerticalBarLinks links, QWidget* mainWindow)
    : SlideInBar(mainWindow, kDesignWidth, kDesignHeight)
    , controller_(std::make_unique<FrmToolBarVertical>(std::move(links)))
    , banner_(new QLabel(this))
    , serverLabel_(headingLabel(this, kServerHeadingText))
    , serverLine_(headingLine(this))
    , statusBar_(new QFrame(this))
{
    setObjectName("FrmToolBarVertical");
    setStyleSheet(kButtonStyle);

    banner_->setObjectName("PctBanner");
    // The banner writes its caption in the picture's text colour: white on the navy.
    QPalette bannerColours = banner_->palette();
    bannerColours.setColor(QPalette::Window, winColor(kNavyColour));
    bannerColours.setColor(QPalette::WindowText, Qt::white);
    banner_->setPalette(bannerColours);
    QFont bannerFont("Arial");
    bannerFont.setPointSize(10);
    bannerFont.setBold(true);
    banner_->setFont(bannerFont);
    logo_.setDrawingObject(banner_);
    // The caption is station text 176, the major version and the minor version in two digits; e.g.
    // versions 3 and 5 give "3.05".
    logo_.setCaption(QStringLiteral("%1 %2.%3")
                         .arg(QString::fromStdString(stationText(176)))
                         .arg(kVersionMajor)
                         .arg(kVersionMinor, 2, 10, QLatin1Char('0')));

    for (std::size_t b = 0; b < 5; ++b) {
        lines_[b] = headingLine(this);
        headings_[b] = headingLabel(this, kHeadingTexts[b]);
        const auto which = static_cast<VerticalToolbar>(b);
        const BarButtons& model = controller_->toolbar(which);
        for (int position = 1; position <= model.count(); ++position) {
            auto* button = new QToolButton(this);
            button->setObjectName(QString::fromStdString(model.at(position).key));
            // Plain buttons are not checkable; the others show the model's pressed state as
            // checked.
            button->setCheckable(model.at(position).kind != ButtonKind::Plain);
            // Style buttons get larger icons than the other tool bars.
            button->setIconSize(which == VerticalToolbar::Estilo ? QSize(28, 28) : QSize(24, 24));
            button->setFocusPolicy(Qt::NoFocus);
            connect(button, &QToolButton::clicked, this, [this, which, position] {
                controller_->click(which, position);
                // Every tool bar is redrawn from the controller after each click.
                modelChanged();
            });
            buttons_[b].push_back(button);
            // -1 marks no icon loaded, so the first modelChanged sets each icon whose image
            // differs from -1.
            shownImages_[b].push_back(-1);
        }
    }

    statusBar_->setObjectName("StatusBarVertical");
    statusBar_->setFrameShape(QFrame::StyledPanel);
    statusBar_->setFrameShadow(QFrame::Sunken);
    auto* row = new QHBoxLayout(statusBar_);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    for (const BarPanel& p : controller_->panels()) {
        auto* label = new QLabel(statusBar_);
        label->setObjectName(QString::fromStdString(p.key));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setFixedSize(22, 20);
        label->setAlignment(Qt::AlignCenter);
        // A 16-pixel image centred in a fixed 22 by 20 sunken panel.
        label->setPixmap(serverPanelImage(QString::fromStdString(p.key)).pixmap(16, 16));
        label->setToolTip(QString::fromStdString(p.toolTip));
        row->addWidget(label);
        panels_[p.key] = label;
    }
    // The stretch keeps the panels packed at the left of the row.
    row->addStretch(1);

    qzLoadFormTexts(this, Program::Station);
    // Waiting just outside the left edge of the screen that shows the mosaic.
    const int left = gCommandLine.gMonitorNumber == 1 ? -kDesignWidth : gMaster.gScreenWidth - kDesignWidth;
    place(left, 0, kDesignWidth, gMaster.gScreenHeight - 6);
    // Set only now, so the changes the controller reports reach a window whose widgets all exist.
    controller_->setView(this);
    modelChanged();
}

FrmToolBarVerticalWindow::~FrmToolBarVerticalWindow() = default;

QToolButton* FrmToolBarVerticalWindow::button(VerticalToolbar bar, int position) const
{
    const auto& list = buttons_.at(static_cast<std::size_t>(bar));
    // Positions outside 1..count give null rather than throwing.
    return position >= 1 && position <= static_cast<int>(list.size())
        ? list[static_cast<std::size_t>(position - 1)]
        : nullptr;
}

QLabel* FrmToolBarVerticalWindow::panel(const std::string& key) const
{
    const auto it = panels_.find(key);
    // An unknown key gives null.
    return it == panels_.end() ? nullptr : it->second;
}

void FrmToolBarVerticalWindow::modelChanged()
{
    for (std::size_t b = 0; b < 5; ++b) {
        const auto which = static_cast<VerticalToolbar>(b);
        const BarButtons& model = controller_->toolbar(which);
        for (int position = 1; position <= model.count(); ++position) {
            const BarButton& m = model.at(position);
            const auto i = static_cast<std::size_t>(position - 1);
            QToolButton* button = buttons_[b][i];
            // The icon is reloaded only when the image number changes; the other states are set
            // every time.
            if (shownImages_[b][i] != m.image) {
                shownImages_[b][i] = m.image;
                button->setIcon(verticalBarImage(which, m.image));
            }
            button->setToolTip(QString::fromStdString(m.toolTip));
            button->setEnabled(m.enabled);
            button->setChecked(m.pressed);
            button->setVisible(m.visible);
        }
    }
    for (const BarPanel& p : controller_->panels())
        if (QLabel* label = panel(p.key)) label->setVisible(p.visible);
    serverLabel_->setVisible(controller_->serverHeadingShown());
    serverLine_->setVisible(controller_->serverHeadingShown());
}

void FrmToolBarVerticalWindow::resizeEvent(QResizeEvent* event)
{
    SlideInBar::resizeEvent(event);
    layOut();
}

void FrmToolBarVerticalWindow::layOut()
{
    const int h = rect().height();
    // The banner covers the full height at the left edge; its caption is drawn after it takes its
    // size.
    banner_->setGeometry(0, 0, twipsToPixelsRounded(kBannerWidth), h);
    logo_.Draw();

    // The sections share the height above the server heading; what is left goes between them.
    int content = 0;
    for (std::size_t b = 0; b < 5; ++b) {
        const GridDesign& g = kGrids[b];
        // Rows round up; e.g. 14 buttons in 6 columns take 3 rows.
        const int rows = (static_cast<int>(buttons_[b].size()) + g.columns - 1) / g.columns;
        content += kHeadingHeight + rows * g.height;
    }
    const int statusTop = h - kStatusBarHeight - 3;
    // The sections' room ends above the server heading: 60 twips for its line above the panels,
    // 150 twips for its label, and 8 pixels.
    const int room = statusTop - twipsToPixelsRounded(60) - twipsToPixelsRounded(150) - 8;
    // The spare room is split into five gaps, each kept between 10 and 48 pixels; e.g. room 700
    // and content 500 give 40, and content filling the room gives 10.
    const int gap = std::clamp((room - content) / 5, kSectionGap, kMaxSectionGap);

    int y = 4;
    for (std::size_t b = 0; b < 5; ++b) {
        // The heading line runs through the middle of the section's heading row.
        placeHeading(headings_[b], lines_[b], y + kHeadingHeight / 2 - 1);
        y += kHeadingHeight;
        const GridDesign& g = kGrids[b];
        const auto& list = buttons_[b];
        for (std::size_t i = 0; i < list.size(); ++i) {
            const int column = static_cast<int>(i) % g.columns;
            const int line = static_cast<int>(i) / g.columns;
            list[i]->setGeometry(kColumnLeft + column * g.width, y + line * g.height, g.width, g.height);
        }
        const int rows = (static_cast<int>(list.size()) + g.columns - 1) / g.columns;
        // Each section's gap follows it, so the last gap falls before the server heading.
        y += rows * g.height + gap;
    }

    // The status bar starts 3 pixels right of the banner and stops 3 pixels short of the right
    // edge.
    statusBar_->setGeometry(twipsToPixelsRounded(kBannerWidth) + 3, statusTop,
        rect().width() - twipsToPixelsRounded(kBannerWidth) - 6, kStatusBarHeight);
    // The server heading 60 twips above the panels, its label 150 twips above the line.
    const int lineY = statusTop - twipsToPixelsRounded(60);
    placeHeading(serverLabel_, serverLine_, lineY);
    // placeHeading centres the label on the line; it is then lifted 150 twips, keeping its centred
    // x.
    serverLabel_->move(serverLabel_->x(), lineY - twipsToPixelsRounded(150));
}

} // namespace qz::station
