// Qt's own texts (the file dialogs, the standard buttons) in Portuguese (Brazil), as the programs'
// own texts are: the translation that Qt ships.
#pragma once

class QCoreApplication;

namespace qz {

// Makes Portuguese (Brazil) Qt's default locale and loads Qt's translation into the application;
// false when the translation is not installed (Qt's texts then stay in English).
bool installQtTranslation(QCoreApplication& app);

} // namespace qz
