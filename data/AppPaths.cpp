/*
 * Builds paths beside the executable from the program's own location or from an override held in
 * two process-wide strings. A non-empty g_folder switches folder and base name together, so the
 * two sources do not mix.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
QString g_folder;
QString g_base;
}

namespace AppPaths {

QString folder()
{
    if (!g_folder.isEmpty())
        return g_folder;
    return QCoreApplication::applicationDirPath();
}

QString baseName()
{
    if (!g_folder.isEmpty())
        return g_base;
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString besideExecutable(const QString& extension)
{
    return folder() + QLatin1Char('/') + baseName() + extension;
}

void setForTest(const QString& f, const QString& b)
{
    g_folder = f;
    g_base = b;
}

} // namespace AppPaths
