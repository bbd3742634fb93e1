// The viewer's windows as the operator reads them: every text whole, greyed calendar days legible.
#include "platform/TempDir.h"
#include "platform/paths/Paths.h"
#include "shared/ResText.h"
#include "shared/qt/QtMessageBox.h"
#include "support/TextFit.h"
#include "viewer/MessageBoxes.h"
#include "viewer/qt/FrmExportaAvi.h"
#include "viewer/qt/FrmPrincipal.h"
#include "viewer/qt/FrmSobre.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace qz::test {
namespace {

// Given to the window in place of real boxes. Each message is answered OK at once and nothing is
// shown.
class NoBoxes : public MessageBoxes {
public:
    int msgBox(const std::string&, uint32_t) override { return MsgAnswerOk; }
};

// Each 0–255 channel is scaled to 0–1, passed through the curve and then weighted. White gives 1
// and black gives 0.
double luminance(const QColor& c)
{
    auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// Lighter over darker, with 0.05 added to both, so the order of the arguments does not matter.
// White on black gives 1.05 / 0.05 = 21; two equal colours give 1.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(FrmPrincipalText, EveryTextShowsWholeAndGreyedDaysAreReadable)
{
    TempDir tmp;
    std::filesystem::create_directories(tmp.path() / "prog/SYSTEM");
    std::filesystem::create_directories(tmp.path() / "c");
    Paths paths(PathSettings { tmp.path() / "prog", tmp.path() / "win", { { 'C', tmp.path() / "c" } } });
    NoBoxes boxes;
    // The lambda fixes the date the window is given, so every run sees the same calendar.
    viewer::FrmPrincipal window(paths, boxes, [] { return DateTime { 2010, 3, 4, 10, 0, 0 }; });
    ASSERT_TRUE(window.initialize());
    window.load();
    window.show();
    // clippedTexts lists the texts that do not fit their widgets, so an empty list means every
    // text shows whole.
    EXPECT_EQ(clippedTexts(&window), std::vector<std::string> {});

    int greyed = 0;
    // Only disabled labels with text are checked, in the Disabled palette group, because that is
    // how greyed days are drawn. Blank cells are skipped.
    for (QLabel* day : window.findChildren<QLabel*>("LblDiaCal")) {
        if (day->isEnabled() || day->text().isEmpty()) continue;
        ++greyed;
        const QPalette& p = day->palette();
        EXPECT_GE(contrast(p.color(QPalette::Disabled, QPalette::WindowText),
                      p.color(QPalette::Disabled, QPalette::Window)),
            3.0)
            << day->text().toStdString();
    }
    EXPECT_GT(greyed, 0); // a month without recordings greys its days

    // The panels that take the search's place once images are found: the adjustments, the result
    // list and the playback bar.
    for (const char* name : { "FrmLeft1", "FrmLeft2", "FrmBottom", "FrmVelocidade", "FrmRolagem" }) {
        QWidget* frame = window.findChild<QWidget*>(name);
        ASSERT_TRUE(frame) << name;
        frame->show();
    }
    window.findChild<QWidget*>("FrmLeft")->hide(); // the search gives way to the results
    // Screenshots are saved only when QZ_SHOT_DIR is set. They do not affect the result.
    if (const char* dir = std::getenv("QZ_SHOT_DIR"))
        window.grab().save(QString::fromUtf8(dir) + "/FrmPrincipal.png");
    EXPECT_EQ(clippedTexts(&window), std::vector<std::string> {});

    // The windows it opens.
    viewer::FrmExportaAvi exportAvi(window.controller());
    viewer::FrmSobreNorv about;
    viewer::FrmSobreOEM oem;
    for (QWidget* other : std::initializer_list<QWidget*> { &exportAvi, &about, &oem }) {
        other->show();
        if (const char* dir = std::getenv("QZ_SHOT_DIR"))
            other->grab().save(QString::fromUtf8(dir) + "/" + other->metaObject()->className() + ".png");
        EXPECT_EQ(clippedTexts(other), std::vector<std::string> {}) << other->metaObject()->className();
    }

    // Its message boxes, checked and closed from inside their modal loops.
    TitledMessageBoxes messages(viewer::viewerBoxTitle, &window);
    for (int text : { 500, 504, 506, 511 }) {
        bool shown = false;
        // Scheduled before msgBox because msgBox blocks. The zero-delay shot runs once the box's
        // modal loop processes events, and closing the box lets msgBox return. With no modal
        // widget, shown stays false and the check below fails.
        QTimer::singleShot(0, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                shown = true;
                EXPECT_EQ(clippedTexts(box), std::vector<std::string> {}) << text;
                box->close();
            }
        });
        // The dereference relies on every listed text number loading.
        messages.msgBox(
            *qzLoadResText(Program::Viewer, text), viewer::messageBoxStyle(viewer::MessageIcon::Information));
        EXPECT_TRUE(shown) << text;
    }
}

} // namespace
} // namespace qz::test
