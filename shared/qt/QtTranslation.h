// Qt's own texts (the file dialogs, the standard buttons) in Portuguese (Brazil), as the programs'
// own texts are: the translation that Qt ships.
#pragma once

class QCoreApplication;

namespace qz {

// Loads Qt's Portuguese (Brazil) translation into the application; false when it is not
// installed (Qt's texts then stay in English).
bool installQtTranslation(QCoreApplication& app);

} // namespace qz
