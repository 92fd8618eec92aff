#include "DocumentOpener.h"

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
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(cut + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("document") + QString::number(DocumentID);
    return name;
}

QString PrivateFolder(QString& Error)
{
    const QString base = baseFolder().isEmpty() ? QDir::tempPath() : baseFolder();
    const QString folder = base + QStringLiteral("/zelkaf-documents-") + QString::number(::getuid());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        Error = FolderErrorText + folder + QStringLiteral(": ") + systemText(errno);
        return QString();
    }
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0) {
        Error = FolderErrorText + folder + QStringLiteral(": ") + systemText(errno);
        return QString();
    }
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
    const QByteArray native = QFile::encodeName(path);
    // An older copy (or whatever stands under that name) goes first; the new
    // one is made afresh, so that no link is followed.
    if (::unlink(native.constData()) != 0 && errno != ENOENT) {
        Error = WriteErrorText + path + QStringLiteral(": ") + systemText(errno);
        return false;
    }
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Error = WriteErrorText + path + QStringLiteral(": ") + systemText(errno);
        return false;
    }
    // The mode does not depend on the process's umask: no execute bits.
    ::fchmod(fd, 0600);
    qsizetype written = 0;
    while (written < Contents.size()) {
        const ssize_t n = ::write(fd, Contents.constData() + written, size_t(Contents.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            ::unlink(native.constData());
            Error = WriteErrorText + path + QStringLiteral(": ") + systemText(err);
            return false;
        }
        written += n;
    }
    if (::close(fd) != 0) {
        Error = WriteErrorText + path + QStringLiteral(": ") + systemText(errno);
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        Error = OpenErrorText + path;
        return false;
    }
    return true;
}

} // namespace DocumentOpener
