/*
 * Makes a folder behave as if its disk were full, so that a test can watch a write fail there. The
 * kind chosen at construction decides how: one registers a hook with SafeFile that reports the
 * room left for a file, the other mounts a tmpfs and stuffs it with a filler file. A test puts its
 * old files first, calls fill, tries the write and then compares entries and contents. The hook is
 * shared by all disks, so the destructor clears it.
 */
#include "FullDisk.h"

#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const FillerName = "zz-filler";

} // namespace

FullDisk::FullDisk(Kind K, const QString& Folder, qint64 Size)
    : m_kind(K), m_folder(QDir::cleanPath(QFileInfo(Folder).absoluteFilePath()))
{
    QDir().mkpath(m_folder);
    if (m_kind == Kind::Injected) {
        m_available = true;
        return;
    }
    struct stat parent {};
    const QByteArray parentPath = QFile::encodeName(QFileInfo(m_folder).absolutePath());
    if (::stat(parentPath.constData(), &parent) != 0) {
        m_why = QStringLiteral("cannot read the folder above ") + m_folder;
        return;
    }
    // The mode is cut to its permission bits and written in octal, as tmpfs expects it: a parent
    // of 0755 gives mode=755.
    const QByteArray options = QStringLiteral("size=%1,mode=%2,uid=%3,gid=%4")
                                   .arg(Size)
                                   .arg(parent.st_mode & 07777, 0, 8)
                                   .arg(parent.st_uid)
                                   .arg(parent.st_gid)
                                   .toLatin1();
    if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_why = QStringLiteral("no tmpfs can be mounted here (%1): skipped").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // The destructor unmounts only when this is set, so a failed mount leaves the folder alone.
    m_mounted = true;
    m_available = true;
}

FullDisk::~FullDisk()
{
    SafeFile::setRoomForTest({});
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

void FullDisk::fill(qint64 Room)
{
    if (m_kind == Kind::Injected) {
        // The closing slash keeps out neighbours: for the folder /t/a, the file /t/ab/x does not
        // match and gets -1.
        const QString prefix = m_folder + QLatin1Char('/');
        SafeFile::setRoomForTest([prefix, Room](const QString& FileName) -> qint64 {
            return QFileInfo(FileName).absoluteFilePath().startsWith(prefix) ? Room : -1;
        });
        return;
    }
    if (!m_mounted)
        return;
    // Written until Room bytes are left (or the file system takes no byte
    // more), in ever smaller pieces, and brought to the disk.
    const QByteArray filler = QFile::encodeName(path(QString::fromLatin1(FillerName)));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // With Room 0 nothing is measured and writing goes on until the file system refuses.
    qint64 left = Room > 0 ? QStorageInfo(m_folder).bytesAvailable() - Room : std::numeric_limits<qint64>::max();
    static const QByteArray zeros(64 * 1024, '\0');
    // The piece is halved whenever it no longer fits, down to one byte. With 100000 bytes to fill,
    // one piece of 65536 and one of 32768 leave 1696, which go as 1024, 512, 128 and 32.
    for (qsizetype piece = zeros.size(); piece > 0 && left > 0; piece /= 2) {
        while (left >= piece && ::write(fd, zeros.constData(), size_t(piece)) == ssize_t(piece))
            left -= piece;
    }
    ::fsync(fd);
    ::close(fd);
}

void FullDisk::makeRoom()
{
    if (m_kind == Kind::Injected)
        SafeFile::setRoomForTest({});
    else if (m_mounted)
        ::unlink(QFile::encodeName(path(QString::fromLatin1(FillerName))).constData());
}

QStringList FullDisk::entries() const
{
    QStringList names = QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                 QDir::Name);
    // The filler is the disk's own file and would otherwise look like a write's leftover.
    names.removeAll(QString::fromLatin1(FillerName));
    return names;
}

QString FullDisk::put(const QString& Name, const QByteArray& Bytes) const
{
    const QString file = path(Name);
    QFile f(file);
    // EXPECT and not ASSERT, since gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(file);
    EXPECT_EQ(f.write(Bytes), Bytes.size());
    return file;
}

QByteArray FullDisk::contents(const QString& Name) const
{
    QFile f(path(Name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void FullDisk::forEachKind(const QString& Base, const std::function<void(FullDisk& Disk)>& Check)
{
    for (Kind kind : kinds()) {
        SCOPED_TRACE(name(kind));
        // Local to the loop body, so the hook or the mount is gone before the next kind starts.
        FullDisk disk(kind, Base + (kind == Kind::Injected ? QStringLiteral("-injected") : QStringLiteral("-tmpfs")));
        if (!disk.available()) {
            std::fprintf(stderr, "[   NOTE   ] %s: %s\n", name(kind), qPrintable(disk.why()));
            continue;
        }
        Check(disk);
    }
}
