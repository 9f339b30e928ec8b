/*
 * Loads Qt's Japanese base translation and installs it on the application.
 */
#include "ui/program/qtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tavisto {

QTranslator* installQtTranslations(QObject* owner)
{
    auto* translator = new QTranslator(owner);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // Whether the file failed to load or could not be installed, the translator is freed and
        // null is returned.
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace tavisto
