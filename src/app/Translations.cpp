#include "app/Translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

const QString kOwnFolder = QStringLiteral(":/i18n");
const QString kOwnPrefix = QStringLiteral("tollivander_");

bool HasOwnTexts(const QString& language)
{
    return QFileInfo::exists(kOwnFolder + QLatin1Char('/') + kOwnPrefix + language + QStringLiteral(".qm"));
}

// The first of the user's languages, most specific form first ("de_AT", then
// "de"), that the program speaks. English counts, so that a user who puts it
// before German gets English.
QString ChooseLanguage()
{
    for (QString language : QLocale::system().uiLanguages()) {
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        for (;;) {
            if (language == QLatin1String("C") || language == QLatin1String("POSIX") || language == QLatin1String("en")
                || language.startsWith(QLatin1String("en_")))
                return QString();
            if (HasOwnTexts(language))
                return language;
            const int cut = language.lastIndexOf(QLatin1Char('_'));
            if (cut < 0)
                break;
            language.truncate(cut);
        }
    }
    return QString();
}

bool Install(const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(name, folder) && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

}  // namespace

QString InstallTranslations()
{
    const QString language = ChooseLanguage();
    if (language.isEmpty())
        return language;
    Install(kOwnPrefix + language, kOwnFolder);
    // Qt's texts in the same language, not the best Qt has, so that a message
    // box's buttons speak the language of its text. Without Qt's translations
    // installed they stay English.
    Install(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return language;
}
