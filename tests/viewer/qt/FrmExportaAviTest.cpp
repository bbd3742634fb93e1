// The AVI export on its real dialog over the real main window: the clip is written between the
// windows' events, one click starts one clip, and the boxes it raises never open one inside
// another.
#include "viewer/qt/FrmExportaAvi.h"
#include "viewer/qt/FrmPrincipal.h"

#include "support/AviProbe.h"
#include "viewer/FakePrincipalView.h"
#include "viewer/JpegFixture.h"
#include "viewer/RecordingFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace qz::viewer {
namespace {

using test::at;
namespace fs = std::filesystem;

constexpr int kImages = 24;

// Counts the paints of a window that fall while an export is written.
class PaintsWhileExporting : public QObject {
public:
    explicit PaintsWhileExporting(const ExportAvi& logic)
        : logic_(logic)
    {
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && logic_.exporting()) ++count;
        return false;
    }

private:
    const ExportAvi& logic_;
};

class ExportWindow : public ::testing::Test {
protected:
    // Camera 1, one image a second from 10:00:00; the picture of entry `damaged` (from 1) is not
    // a JPEG.
    void startWithImages(int damaged = 0)
    {
        auto images = test::imagesEvery(at(2010, 3, 5, 10), kImages, 1, { 1 });
        for (size_t n = 0; n < images.size(); ++n)
            images[n].jpeg = test::solidJpeg(test::colourOf(1, static_cast<int>(n + 1)));
        if (damaged > 0)
            images[static_cast<size_t>(damaged - 1)].jpeg = { 0xFF, 0xD8, 1, 2, 3, 4, 0xFF, 0xD9 };
        test::writeImageFile(folder / imageFileName(1, 40242), images);
        window = std::make_unique<FrmPrincipal>(paths, boxes, [] { return at(2010, 3, 5, 12); });
        ASSERT_TRUE(window->initialize());
        window->load();
        window->show();
        QApplication::processEvents();
        auto& ctl = window->controller();
        search();
        ctl.playback().MbPause_Click();
        ctl.PctImagem_MouseUp(0, 1);
        ASSERT_EQ(ctl.viewState().selectedCamera, 1);
        dialog = std::make_unique<FrmExportaAvi>(ctl, window.get());
        dialog->findChild<QLineEdit*>("TxtFile")->setText(QString::fromStdString(clip.string()));
        dialog->show();
        QApplication::processEvents();
    }

    void search();

    // Lets the windows handle their events until the dialog has closed.
    void runUntilClosed()
    {
        for (int turn = 0; turn < 1'000'000 && dialog->isVisible(); ++turn)
            QApplication::processEvents();
    }

    QPushButton* okButton() { return dialog->findChild<QPushButton*>("Mb_OK"); }

    test::TempDir dir;
    fs::path folder = dir.path() / "c" / "ZARUZUDU" / "Estacao1";
    fs::path clip = dir.path() / "clip.avi";
    Paths paths { PathSettings { dir.path(), dir.path(), { { 'C', dir.path() / "c" } } } };
    test::FakeMessages boxes;
    std::unique_ptr<FrmPrincipal> window;
    std::unique_ptr<FrmExportaAvi> dialog;
};

void ExportWindow::search()
{
    auto* cameras = window->findChild<QTreeWidget*>("LVCameras");
    ASSERT_TRUE(cameras);
    cameras->topLevelItem(0)->setCheckState(0, Qt::Checked);
    window->findChild<QPushButton*>("MbPesquisar")->click();
    ASSERT_EQ(window->controller().results().count(), kImages);
}

TEST_F(ExportWindow, TheClipIsWrittenBetweenEventsAndASecondClickStartsNothing)
{
    startWithImages();
    PaintsWhileExporting paints(dialog->logic());
    window->installEventFilter(&paints);

    okButton()->click();
    // The click has started the clip and returned: the dialog shows its progress.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(boxes.shown.empty());
    auto* progress = dialog->findChild<QProgressBar*>("ProgressBarAvi");
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->maximum(), kImages + 1);
    EXPECT_LT(progress->value(), progress->maximum());
    EXPECT_FALSE(okButton()->isVisible());

    window->update();
    okButton()->click(); // one clip at a time
    runUntilClosed();

    EXPECT_GT(paints.count, 0);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "Gravou o arquivo: " + clip.string());
    const auto probe = test::probeAvi(clip.string());
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.frames, kImages);
}

TEST_F(ExportWindow, ABoxRaisedByTheExportHoldsItUntilItCloses)
{
    startWithImages(13);
    window->controller().SliderBrilho_Scroll(20); // the filter refuses the damaged picture: 507
    int open = 0, mostOpen = 0;
    boxes.whileOpen = [&] {
        mostOpen = std::max(mostOpen, ++open);
        for (int turn = 0; turn < 100; ++turn)
            QApplication::processEvents();
        --open;
    };
    okButton()->click();
    runUntilClosed();

    EXPECT_EQ(mostOpen, 1);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].first, "Não conseguiu desenhar a imagem");
    EXPECT_EQ(boxes.shown[1].first, "Erro ao gravar o arquivo: " + clip.string());
    EXPECT_EQ(test::probeAvi(clip.string()).frames, 12);
}

} // namespace
} // namespace qz::viewer
