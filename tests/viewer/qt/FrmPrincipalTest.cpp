// The main window's widgets wired to its logic: localised texts, the time boxes' keys, the
// search button drawing the found group into the picture boxes, the scroll slider.
#include "viewer/qt/FrmPrincipal.h"

#include "platform/draw/PictureBox.h"
#include "viewer/FakePrincipalView.h"
#include "viewer/JpegFixture.h"
#include "viewer/RecordingFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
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

} // namespace
} // namespace qz::viewer
