// Qt's file dialog as the viewer shows it: the type and time columns in Portuguese, every column
// title whole, and a fixed frame.
#include "shared/qt/FileDialogs.h"

#include "platform/TempDir.h"
#include "shared/qt/QtTranslation.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QFileDialog>
#include <QLocale>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <map>

namespace qz::test {
namespace {

// Builds a file time from local calendar fields. tm_isdst = -1 lets mktime decide on summer time,
// so the dialog should show the same wall-clock time that was given here.
std::filesystem::file_time_type localTime(int year, int month, int day, int hour, int minute)
{
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    const auto sys = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    return std::chrono::time_point_cast<std::filesystem::file_time_type::duration>(
        std::chrono::file_clock::from_sys(sys));
}

TEST(FileDialogs, ShowPortugueseColumnsWholeInAFixedFrame)
{
    // The translation has to be in place before the dialog is built, or its columns come up in
    // Qt's own texts.
    ASSERT_TRUE(installQtTranslation(*QCoreApplication::instance()));
    TempDir dir;
    std::filesystem::create_directory(dir / "Exportados");
    std::ofstream(dir / "video.avi") << "RIFF";
    // Both entries get the same stamp, so one expected time text fits both rows.
    for (const char* name : { "Exportados", "video.avi" })
        std::filesystem::last_write_time(dir / name, localTime(2010, 3, 5, 10, 20));
    {
        QFileDialog dialog(nullptr, QStringLiteral("Exportar AVI - Salvar como"),
            QString::fromStdString(dir.path().string()), QStringLiteral("Videoclip (*.avi)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        localiseFileDialog(dialog);
        dialog.show();
        auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(list);
        // The list is filled asynchronously by the dialog's file system model, so this waits up to
        // 60 seconds for both rows.
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()), 2, 60'000);
        QApplication::processEvents();

        // The rows are keyed by name, so the test does not depend on the order the model sorts
        // them in.
        std::map<QString, std::pair<QString, QString>> rows; // name: type, last change
        for (int r = 0; r < 2; ++r) {
            const auto text = [&](int column) {
                return list->model()->index(r, column, list->rootIndex()).data().toString();
            };
            // Column 2 holds the type and column 3 the last change.
            rows[text(0)] = { text(2), text(3) };
        }
        EXPECT_EQ(rows[QStringLiteral("Exportados")].first, QStringLiteral("Pasta de arquivos"));
        EXPECT_EQ(rows[QStringLiteral("Exportados")].second, QStringLiteral("05/03/2010 10:20"));
        EXPECT_EQ(rows[QStringLiteral("video.avi")].second, QStringLiteral("05/03/2010 10:20"));
        // An empty list from each check means no column title was clipped and the dialog's frame
        // is fixed.
        EXPECT_EQ(clippedTexts(&dialog), std::vector<std::string> {});
        EXPECT_EQ(unfixedFrame(&dialog), std::vector<std::string> {});
    }
    // the other tests of this program see Qt's own texts
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    // The default locale goes back to C so that number and date formats are not carried into later
    // tests.
    QLocale::setDefault(QLocale::c());
}

} // namespace
} // namespace qz::test
