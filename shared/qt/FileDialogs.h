// Qt's own file dialog as the programs show it: in Portuguese (Brazil) throughout, a folder's
// type and a file's last change as such a desktop writes them, every column title whole, and a
// fixed frame, as the system's dialogs have.
#pragma once

class QFileDialog;

namespace qz {

// Call before the dialog is shown.
void localiseFileDialog(QFileDialog& dialog);

} // namespace qz
