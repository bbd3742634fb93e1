/*
 * Shows one modal message box per call with an OK button, Critical for the Stop icon and
 * Information otherwise, titled by viewer resource text 34 or a fixed fallback, and showing markup
 * literally.
 */
#include "viewer/qt/QtMessageBoxes.h"

#include "shared/ResText.h"

#include <QMessageBox>

namespace qz::viewer {

void QtMessageBoxes::show(const std::string& text, MessageIcon icon)
{
    const std::string title = qzLoadResText(Program::Viewer, 34).value_or("Vevazarozodi");
    QMessageBox box(icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::Information,
        QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace qz::viewer
