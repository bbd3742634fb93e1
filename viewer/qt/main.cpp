// norvplay: the recorded-image viewer. The station starts it with one fixed word; any other
// command line ends it before a window opens.
#include "platform/messaging/StopSignals.h"
#include "platform/paths/Paths.h"
#include "shared/DisplayCheck.h"
#include "shared/ResText.h"
#include "shared/qt/DesktopWindows.h"
#include "shared/qt/ProgramEnd.h"
#include "shared/qt/QtMessageBox.h"
#include "shared/qt/QtTranslation.h"
#include "shared/qt/ViewerChannel.h"
#include "viewer/CommandLine.h"
#include "viewer/MessageBoxes.h"
#include "viewer/qt/FrmPrincipal.h"
#include "viewer/qt/SingleInstance.h"

#include <QApplication>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Read before Qt takes the arguments it knows.
    if (!qz::viewer::isViewerCommandLine(qz::viewer::joinCommandLine(argc, argv))) return 0;

    if (!qz::displayAvailable([](const char* name) { return std::getenv(name); }))
        return qz::reportNoDisplay("norvplay");
    QApplication app(argc, argv);
    qz::ProgramEnd programEnd;
    // Ctrl+C, kill and the end of the desktop session end the viewer as closing its window does.
    // Once it has ended, it ends with 0 whatever signal follows.
    qz::viewer::FrmPrincipal* shown = nullptr;
    qz::StopSignals stopSignals(
        [&shown](int) {
            if (shown) shown->close();
            QCoreApplication::exit(0);
        },
        qz::StopSignals::Afterwards::Ignored);
    qz::installQtTranslation(app);
    const auto paths = qz::processPaths();
    qz::TitledMessageBoxes boxes(qz::viewer::viewerBoxTitle);
    // Taken before anything else, so that of two viewers started together one goes on.
    qz::viewer::SingleInstance instance(QString::fromStdString(qz::viewerSocketName(*paths)));
    if (!instance.claim()) {
        boxes.msgBox(qz::qzLoadResText(qz::Program::Viewer, 504).value_or(""),
            qz::viewer::messageBoxStyle(qz::viewer::MessageIcon::Stop));
        return 0;
    }
    if (!instance.listening())
        std::fprintf(
            stderr, "norvplay: the station cannot bring this viewer to the front (no local socket)\n");

    // Without the display nothing more can be shown; the viewer still leaves its lock and socket
    // as a close does, from here on, its messages included.
    const qz::ProgramEnd::Scope claimed
        = programEnd.endWith([&instance](qz::ProgramEnd::Cause) { instance.release(); });

    // On the screen of the station that started it. The window and its playback bar need a
    // screen of at least 1024 x 768.
    QScreen* screen = qz::screenNamed(qEnvironmentVariable(qz::kViewerScreenVariable));
    if (screen && (screen->geometry().width() < 1024 || screen->geometry().height() < 768)) {
        boxes.msgBox(qz::qzLoadResText(qz::Program::Station, 585).value_or(""),
            qz::viewer::messageBoxStyle(qz::viewer::MessageIcon::Stop));
        return 0;
    }

    qz::viewer::FrmPrincipal window(
        *paths, boxes, [] { return qz::localDateTime(std::chrono::system_clock::now()); });
    boxes.setParent(&window);
    if (!window.initialize()) return 0;
    const qz::ProgramEnd::Scope opened = programEnd.endWith([&window, &instance](qz::ProgramEnd::Cause) {
        window.close();
        instance.release();
    });
    QObject::connect(&instance, &qz::viewer::SingleInstance::raiseRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.load();
    qz::placeOnScreen(&window, screen);
    shown = &window;
    window.show();
    return app.exec();
}
