/*
 * Installs Qt's own zh_CN translations, loading them from the first folder that has them: two
 * under the program's folder, then Qt's translations path.
 */
#include "gui/platform/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

void installChineseTranslations(QCoreApplication& app)
{
    const QDir program(QCoreApplication::applicationDirPath());
    const QStringList folders = {program.filePath(QStringLiteral("Halvik/translations")),
                                 program.filePath(QStringLiteral("translations")),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    // Parented to app, so an installed translator lives as long as the application; when no folder
    // holds the file it is deleted and nothing is installed.
    auto* translator = new QTranslator(&app);
    for (const QString& folder : folders) {
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
    }
    delete translator;
}

} // namespace platform
