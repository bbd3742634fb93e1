// The main window's widgets wired to its logic: localised texts, the time boxes' keys, the
// search button drawing the found group into the picture boxes, the scroll slider.
#include "viewer/qt/FrmPrincipal.h"

#include "platform/draw/PictureBox.h"
#include "support/ContextMenuPaste.h"
#include "viewer/FakePrincipalView.h"
#include "viewer/JpegFixture.h"
#include "viewer/RecordingFixture.h"
#include "viewer/qt/SelectionSlider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace qz::viewer {
namespace {

using test::at;
namespace fs = std::filesystem;

class Window : public ::testing::Test {
protected:
    Window()
        : folder(dir.path() / "c" / "ZARUZUDU" / "Estacao1")
        , paths(PathSettings { dir.path(), dir.path(), { { 'C', dir.path() / "c" } } })
    {
        auto images = test::imagesEvery(at(2010, 3, 5, 10), 12, 1, { 1, 2, 3 });
        for (size_t n = 0; n < images.size(); ++n)
            images[n].jpeg = test::solidJpeg(test::colourOf(images[n].camera, static_cast<int>(n + 1)));
        test::writeImageFile(folder / imageFileName(1, 40242), images);
        window = std::make_unique<FrmPrincipal>(paths, boxes, [] { return at(2010, 3, 5, 12); });
        EXPECT_TRUE(window->initialize());
        window->load();
        window->show();
        QApplication::processEvents();
    }

    template <typename T> T* child(const char* name) { return window->findChild<T*>(name); }

    void type(QLineEdit* box, const QString& keys)
    {
        for (QChar c : keys) {
            QKeyEvent press(QEvent::KeyPress, c == '\r' ? Qt::Key_Return : 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
    }

    test::Rgb centreOf(int box)
    {
        DrawTarget& t = window->pictureBox(box)->target();
        return test::pixelAt(t, t.width() / 2, t.height() / 2);
    }

    // What the box paints at its centre, as the operator sees it.
    test::Rgb shownAt(int box)
    {
        const QImage painted = window->pictureBox(box)->grab().toImage();
        const QColor c = painted.pixelColor(painted.width() / 2, painted.height() / 2);
        return { c.red(), c.green(), c.blue() };
    }

    void search(const std::vector<int>& rows)
    {
        auto* cameras = child<QTreeWidget>("LVCameras");
        for (int r = 0; r < 3; ++r)
            cameras->topLevelItem(r)->setCheckState(
                0, std::find(rows.begin(), rows.end(), r) != rows.end() ? Qt::Checked : Qt::Unchecked);
        child<QPushButton>("MbPesquisar")->click();
        window->controller().playback().MbPause_Click();
    }

    test::TempDir dir;
    fs::path folder;
    Paths paths;
    test::FakeMessages boxes;
    std::unique_ptr<FrmPrincipal> window;
};

TEST_F(Window, LoadsLocalisedWithTheFolderAndItsCameras)
{
    EXPECT_EQ(window->windowTitle(), "Vevazarozodi");
    auto* combo = child<QComboBox>("CmbPastaImagem");
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentText(), "C:\\ZARUZUDU\\ESTACAO1");
    auto* cameras = child<QTreeWidget>("LVCameras");
    ASSERT_EQ(cameras->topLevelItemCount(), 32);
    EXPECT_EQ(cameras->topLevelItem(1)->text(0), "CÂMERA 2");
    EXPECT_EQ(child<QPushButton>("MbPesquisar")->text(), "Pesquisar");
    EXPECT_FALSE(child<QWidget>("Mb_PastaImagem")->isEnabled());
    EXPECT_TRUE(child<QWidget>("FrmLeft")->isVisible());
    EXPECT_FALSE(child<QWidget>("FrmBottom")->isVisible());
    EXPECT_EQ(child<QGroupBox>("FrmVelocidade")->title(), "Velocidade: Max");
}

TEST_F(Window, TimeBoxesBuildTheTimeFromDigits)
{
    auto* start = child<QLineEdit>("TxtHorarioDE");
    start->clear();
    type(start, "12a3456");
    EXPECT_EQ(start->text(), "12:34:56");
    start->setText("25:00:00");
    type(start, "\r");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "Hora inválida");
}

// The time box gives the time typed, however it was typed: over a selection, after Backspace,
// digits alone, or pasted.
TEST_F(Window, TheTimeBoxGivesTheTimeTyped)
{
    struct Case {
        const char* start;
        std::vector<QString>
            keys; // "<BS>", "<^A>", "<^V>text", "<menu>text" (its paste) or characters typed one by one
        const char* shown;
    };
    const Case cases[] = {
        { "00:00:00", { "<BS>", "<^A>", "09:43:00" }, "09:43:00" },
        { "00:00:00", { "<^A>", "094300" }, "09:43:00" }, { "", { "094300" }, "09:43:00" },
        { "", { "9:43" }, "94:3" }, // the colons come from the filter, never from the operator
        { "12:34:56", { "<BS>", "<BS>", "<BS>", "05" }, "12:34:05" },
        { "12:34:56", { "<BS>", "<BS>", "<BS>", "<BS>", "<BS>", "4" }, "12:4" },
        { "12:34:56", { "7" }, "12:34:56" }, // full
        { "12:34:56", { "<^A>", "<^V>09:43:00" }, "09:43:00" },
        { "12:34:56", { "<^A>", "<^V>ab" }, "12:34:56" }, // letters, pasted or typed, change nothing
        { "12:34:56", { "<^A>", "<menu>ab" }, "12:34:56" }, // nor from the context menu's paste
        { "", { "<menu>1a2b3" }, "12:3" }, { "", { "<^V>1a2b3" }, "12:3" },
        { "", { "1", "<^V>9x8", "7" }, "19:87:" },
        { "", { "1", "<menu>9x8", "7" }, "19:87:" }, // the menu's paste leaves the cursor after it too
    };
    auto* box = child<QLineEdit>("TxtHorarioDE");
    box->setFocus(); // as the operator's box, which selects its text when the focus arrives
    QApplication::processEvents();
    for (const auto& c : cases) {
        box->setText(c.start);
        for (const QString& k : c.keys) {
            if (k == "<BS>")
                QTest::keyClick(box, Qt::Key_Backspace);
            else if (k == "<^A>")
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            else if (k.startsWith("<^V>")) {
                QGuiApplication::clipboard()->setText(k.mid(4));
                QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            } else if (k.startsWith("<menu>")) {
                QGuiApplication::clipboard()->setText(k.mid(6));
                EXPECT_TRUE(qz::test::pasteFromContextMenu(box));
                QApplication::processEvents(); // what the closed menu leaves queued
            } else
                QTest::keyClicks(box, k);
        }
        EXPECT_EQ(box->text().toStdString(), c.shown)
            << "from \"" << c.start << "\" typing "
            << QStringList(c.keys.begin(), c.keys.end()).join(' ').toStdString();
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(Window, SearchDrawsTheFoundGroupIntoThePictureBoxes)
{
    auto* cameras = child<QTreeWidget>("LVCameras");
    for (int r = 0; r < 3; ++r)
        cameras->topLevelItem(r)->setCheckState(0, Qt::Checked);
    child<QPushButton>("MbPesquisar")->click();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(child<QWidget>("FrmLeft")->isVisible());
    EXPECT_TRUE(child<QWidget>("FrmBottom")->isVisible());
    EXPECT_TRUE(window->controller().playback().timerEnabled());
    window->controller().playback().MbPause_Click();

    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(window->pictureBox(i)->isVisible());
        EXPECT_EQ(window->pictureBox(i)->size(), QSize(404, 318));
        EXPECT_TRUE(test::near(centreOf(i), test::colourOf(i + 1, i + 1))) << i;
    }
    EXPECT_TRUE(window->pictureBox(3)->isVisible());
    EXPECT_FALSE(window->pictureBox(4)->isVisible());

    // one step on the scroll slider draws the group that starts at its new position
    auto* slider = child<QSlider>("SliderRolagem");
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 12);
    slider->setValue(1);
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(window->controller().pictureTag(1), 2);
    EXPECT_TRUE(test::near(centreOf(1), test::colourOf(2, 2)));

    child<QPushButton>("MbVoltar")->click();
    EXPECT_TRUE(child<QWidget>("FrmLeft")->isVisible());
    EXPECT_FALSE(window->pictureBox(0)->isVisible());
}

TEST_F(Window, AClickOnAPictureOpensItsAdjustmentAndZoom)
{
    auto* cameras = child<QTreeWidget>("LVCameras");
    for (int r = 0; r < 3; ++r)
        cameras->topLevelItem(r)->setCheckState(0, Qt::Checked);
    child<QPushButton>("MbPesquisar")->click();
    window->controller().playback().MbPause_Click();
    EXPECT_FALSE(child<QWidget>("FrmLeft1")->isEnabled());

    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window->pictureBox(1), &release);
    EXPECT_EQ(window->controller().viewState().selectedCamera, 2);
    EXPECT_TRUE(child<QWidget>("FrmLeft1")->isEnabled());
    EXPECT_TRUE(child<QWidget>("ShpSelect")->isVisible());

    // the operator's moves reach the handlers; values set by code do not
    auto* brightness = child<QSlider>("SliderBrilho");
    brightness->setValue(20);
    EXPECT_EQ(window->controller().viewState().cameras[2].brightness, 0);
    brightness->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(window->controller().viewState().cameras[2].brightness, 30);
    EXPECT_EQ(child<QLineEdit>("TxtBrilho")->text(), "30");

    child<QCheckBox>("ChkZoom")->click();
    auto* frame = child<QWidget>("ShpZoom");
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->geometry(), QRect(66, 46, 53, 40));
    EXPECT_EQ(child<QLineEdit>("TxtZoom")->text(), "30");
    auto* zoom = child<QSlider>("SliderZoom");
    zoom->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(frame->geometry(), QRect(0, 0, 176, 132));

    // a double click shows the picture alone at 812 x 640
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->pictureBox(1), &twice);
    EXPECT_EQ(window->pictureBox(1)->size(), QSize(812, 640));
    EXPECT_FALSE(window->pictureBox(0)->isVisible());
}

// Playback at the fastest speed paints every group it steps to before it takes the next step.
TEST_F(Window, PlaybackPaintsEveryGroupBeforeTheNextStep)
{
    // What box 0, camera 1's, showed at each of its paintings.
    class Paintings : public QObject {
    public:
        explicit Paintings(FrmPrincipal& w)
            : window_(w)
        {
        }
        std::vector<int32_t> tags;

    protected:
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) tags.push_back(window_.controller().pictureTag(0));
            return false;
        }

    private:
        FrmPrincipal& window_;
    } paintings(*window);
    window->pictureBox(0)->installEventFilter(&paintings);
    std::vector<int32_t> steppedUnpainted;
    auto* timer = window->findChild<QTimer*>("TmPlay");
    ASSERT_TRUE(timer);
    // Runs after the window's own handler of the same tick.
    QObject::connect(timer, &QTimer::timeout, [&] {
        const int32_t tag = window->controller().pictureTag(0);
        if (paintings.tags.empty() || paintings.tags.back() != tag) steppedUnpainted.push_back(tag);
    });

    // A window is painted only once it is on the screen: a window manager maps it some time after
    // show(), and a step taken before that is never painted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 60000));
    auto* cameras = child<QTreeWidget>("LVCameras");
    for (int r = 0; r < 3; ++r)
        cameras->topLevelItem(r)->setCheckState(0, Qt::Checked);
    child<QPushButton>("MbPesquisar")->click();
    Playback& playback = window->controller().playback();
    ASSERT_EQ(playback.speed(), 10);
    QElapsedTimer waited;
    waited.start();
    while (playback.timerEnabled() && waited.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_FALSE(playback.timerEnabled()); // played to the end and stopped
    EXPECT_EQ(steppedUnpainted, std::vector<int32_t> {});
    // camera 1 holds records 1, 4, 7 and 10; the stop goes back to the first group
    for (int32_t tag : { 4, 7, 10 })
        EXPECT_NE(std::find(paintings.tags.begin(), paintings.tags.end(), tag), paintings.tags.end()) << tag;
    EXPECT_EQ(paintings.tags.back(), 1);
}

// A box without a camera is empty on the grey back colour, never black and never holding a
// picture of an earlier search, whatever searches came before.
TEST_F(Window, BoxesWithoutACameraAreGreyAfterAnySequenceOfSearches)
{
    const test::Rgb grey { 181, 181, 181 };
    // rows of the camera list ticked; camera = row + 1, and its first image is entry = camera
    const std::vector<std::vector<int>> searches
        = { { 0, 1, 2 }, { 1, 2 }, { 2 }, { 0 }, { 0, 2 }, { 0, 1, 2 } };
    for (const auto& rows : searches) {
        search(rows);
        const int used = rows.size() == 1 ? 1 : 4;
        for (int i = 0; i < used; ++i) {
            SCOPED_TRACE(testing::Message()
                << "search of " << rows.size() << " from row " << rows[0] << ", box " << i);
            if (i < static_cast<int>(rows.size())) {
                const int camera = rows[static_cast<size_t>(i)] + 1;
                EXPECT_TRUE(test::near(shownAt(i), test::colourOf(camera, camera)));
            } else {
                EXPECT_TRUE(test::near(shownAt(i), grey, 0));
            }
        }
        child<QPushButton>("MbVoltar")->click();
    }
}

// The scroll slider marks the stretch already played, from its first value to the position.
TEST_F(Window, TheScrollSliderMarksThePlayedStretch)
{
    auto* slider = window->findChild<SelectionSlider*>("SliderRolagem");
    ASSERT_TRUE(slider);
    const auto bandPixels = [slider] {
        const QImage painted = slider->grab().toImage();
        int n = 0;
        for (int x = 0; x < painted.width(); ++x)
            n += painted.pixelColor(x, painted.height() / 2) == SelectionSlider::bandColour();
        return n;
    };
    search({ 0, 1, 2 });
    EXPECT_EQ(slider->value(), 3);
    EXPECT_EQ(slider->selectionLength(), 2);
    const int early = bandPixels();
    EXPECT_GT(early, 0);

    window->controller().playback().MbNext_Click();
    window->controller().playback().MbNext_Click();
    EXPECT_EQ(slider->value(), 9);
    EXPECT_EQ(slider->selectionLength(), 8);
    EXPECT_GT(bandPixels(), early);

    window->controller().playback().MbStop_Click(); // back to the first group
    EXPECT_EQ(slider->selectionLength(), 2);
    EXPECT_EQ(bandPixels(), early);
}

} // namespace
} // namespace qz::viewer
