// Qt's own texts in Russian.
#include "Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void InstallQtTranslations()
{
    static bool tried = false;
    if (tried)
        return;
    tried = true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Debian's qt6-translations-l10n carries the file.
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}
