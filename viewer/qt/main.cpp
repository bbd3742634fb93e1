// norvplay: the recorded-image viewer. The station starts it with one fixed word; any other
// command line ends it before a window opens.
#include "platform/paths/Paths.h"
#include "shared/DisplayCheck.h"
#include "shared/ResText.h"
#include "viewer/CommandLine.h"
#include "viewer/ViewerInstance.h"
#include "viewer/qt/FrmPrincipal.h"
#include "viewer/qt/QtMessageBoxes.h"
#include "viewer/qt/SingleInstance.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Read before Qt takes the arguments it knows.
    if (!qz::viewer::isViewerCommandLine(qz::viewer::joinCommandLine(argc, argv))) return 0;

    if (!qz::displayAvailable([](const char* name) { return std::getenv(name); }))
        return qz::reportNoDisplay("norvplay");
    QApplication app(argc, argv);
    const auto paths = qz::processPaths();
    qz::viewer::QtMessageBoxes boxes;
    qz::viewer::SingleInstance instance(QString::fromStdString(qz::viewer::viewerSocketName(*paths)));
    if (instance.otherInstanceRunning()) {
        boxes.show(qz::qzLoadResText(qz::Program::Viewer, 504).value_or(""), qz::viewer::MessageIcon::Stop);
        return 0;
    }

    qz::viewer::FrmPrincipal window(
        *paths, boxes, [] { return qz::localDateTime(std::chrono::system_clock::now()); });
    boxes.setParent(&window);
    if (!window.initialize()) return 0;
    instance.listen();
    QObject::connect(&instance, &qz::viewer::SingleInstance::raiseRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.load();
    window.show();
    return app.exec();
}
