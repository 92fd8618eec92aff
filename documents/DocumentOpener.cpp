/*
 * Writes an archived document to a per-user temporary folder and hands it to the desktop.
 * OpenCopy() first gets the folder from PrivateFolder(), which creates or checks it, then adds the
 * name from CopyName(), writes through SafeFile and opens the resulting URL. Each step that fails
 * fills Error and ends the run. Tests can swap the base folder and the opener through two
 * function-local statics.
 */
#include "DocumentOpener.h"

#include "SafeFile.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DocumentOpener {

namespace {

QString& baseFolder()
{
    static QString folder;
    return folder;
}

std::function<bool(const QUrl&)>& opener()
{
    static std::function<bool(const QUrl&)> f;
    return f;
}

const QString FolderErrorText = QStringLiteral("تعذر تجهيز مجلد النسخ المؤقتة: ");
const QString WriteErrorText = QStringLiteral("تعذر كتابة نسخة الملف: ");
const QString OpenErrorText = QStringLiteral("تعذر فتح الملف: ");

QString systemText(int Error)
{
    return QString::fromLocal8Bit(std::strerror(Error));
}

} // namespace

void SetBaseFolderForTest(const QString& Folder)
{
    baseFolder() = Folder;
}

void SetOpenerForTest(std::function<bool(const QUrl&)> Opener)
{
    opener() = std::move(Opener);
}

QString CopyName(const QString& FileName, int DocumentID)
{
    QString name = FileName;
    // In "C:\docs/a.pdf" the separators are at 2 and 7, so the name starts at 8. With neither
    // present both searches give -1 and the whole text is kept.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(cut + 1);
    // These names would make the path point at the folder itself or its parent instead of a file
    // in it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("document") + QString::number(DocumentID);
    return name;
}

QString PrivateFolder(QString& Error)
{
    const QString base = baseFolder().isEmpty() ? QDir::tempPath() : baseFolder();
    const QString folder = base + QStringLiteral("/zelkaf-documents-") + QString::number(::getuid());
    const QByteArray path = QFile::encodeName(folder);
    // EEXIST is no failure yet: the folder may come from an earlier run, and the checks below
    // decide whether it can be used.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        Error = FolderErrorText + folder + QStringLiteral(": ") + systemText(errno);
        return QString();
    }
    struct stat st{};
    // lstat() reports a link as a link, so one planted under this name fails the S_ISDIR test.
    if (::lstat(path.constData(), &st) != 0) {
        Error = FolderErrorText + folder + QStringLiteral(": ") + systemText(errno);
        return QString();
    }
    // 077 covers the group's and others' bits: 0755 leaves 055 and is refused, 0700 leaves 0. No
    // system error stands behind a refusal, so the text ends with the folder.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        Error = FolderErrorText + folder;
        return QString();
    }
    return folder;
}

bool OpenCopy(const QByteArray& Contents, const QString& FileName, int DocumentID, QString& Error)
{
    const QString folder = PrivateFolder(Error);
    if (folder.isEmpty())
        return false;
    const QString path = folder + QLatin1Char('/') + CopyName(FileName, DocumentID);
    // Written whole beside an older copy and put in its place by a rename,
    // which replaces whatever stands under that name without following it:
    // a full disk leaves the older copy as it was. Only the user may read it.
    QString error;
    if (!SafeFile::writeWhole(path, Contents, &error, 0600, false)) {
        Error = WriteErrorText + error;
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    // The copy is left in place whether or not this succeeds, since the application that opens it
    // reads it on its own time.
    const bool opened = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        Error = OpenErrorText + path;
        return false;
    }
    return true;
}

} // namespace DocumentOpener
