#pragma once

#include <QString>

// Installs the program's texts and Qt's own in the user's language (the first
// of the system locale's languages that the program has texts in) on the
// application object, which keeps them. Returns that language, as in "de";
// empty for English, the language the texts are written in, which needs none.
QString InstallTranslations();
