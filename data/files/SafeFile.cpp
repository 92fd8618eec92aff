/*
 * Replaces a file by writing a hidden neighbour and renaming it over the target. open() settles
 * the target and its mode and creates the neighbour, writeData() gathers bytes that flushBuffer()
 * hands to the system, and commit() flushes, syncs, checks the size, closes and renames, in that
 * order. System errors after open() go through fail(), which marks the object failed and deletes
 * the neighbour through removeTemp(). m_fd and m_temp tell what is still owned and has to be
 * cleaned up.
 */
#include "SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What is gathered before it goes to the operating system.
constexpr qsizetype BufferSize = 64 * 1024;

// How long, in seconds, a new file beside the target stays unwritten before
// it counts as left by a write that was killed: a write still going on
// touches its file at every buffer it hands over.
constexpr qint64 KilledWriteQuietSeconds = 600;

// The new files that killed writes of Target left beside it (named as
// open() names them), once nothing has written them for a while.
void removeKilledWrites(const QString& Target)
{
    const QFileInfo target(Target);
    const QDir folder = target.absoluteDir();
    // The wildcard below takes too much: for "a.txt" it also finds ".a.txt.old.new". This pattern
    // accepts only one to eight hex digits in the middle, which is what a 32-bit random number
    // prints as.
    const QRegularExpression own(QRegularExpression::anchoredPattern(
        QLatin1Char('.') + QRegularExpression::escape(target.fileName()) + QStringLiteral("\\.[0-9a-f]{1,8}\\.new")));
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString& name : folder.entryList({QLatin1Char('.') + target.fileName() + QStringLiteral(".*.new")},
                                                QDir::Files | QDir::Hidden | QDir::System)) {
        if (!own.match(name).hasMatch())
            continue;
        const QString path = folder.filePath(name);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // A time in the future gives a negative difference, so such a file is kept too.
        if (QFileInfo(path).lastModified().secsTo(now) < KilledWriteQuietSeconds)
            continue;
        ::unlink(QFile::encodeName(path).constData());
    }
}

SafeFile::RoomFunction& roomForTest()
{
    // A static inside the function is built on first use, so it does not depend on the order in
    // which other files' globals are set up.
    static SafeFile::RoomFunction room;
    return room;
}

} // namespace

SafeFile::SafeFile(const QString& FileName)
    : m_fileName(FileName)
{
}

SafeFile::~SafeFile()
{
    close();
}

void SafeFile::setRoomForTest(RoomFunction Room)
{
    roomForTest() = std::move(Room);
}

bool SafeFile::open(OpenMode Mode)
{
    // Reading is refused even together with writing, since the content stays in a separate file
    // until the commit.
    if (isOpen() || !(Mode & QIODevice::WriteOnly) || (Mode & QIODevice::ReadOnly)) {
        setErrorString(m_fileName + QStringLiteral(": ") + qt_error_string(EINVAL));
        return false;
    }
    m_failed = false;
    m_written = 0;
    m_buffer.clear();

    m_target = m_fileName;
    const QFileInfo link(m_fileName);
    if (m_followLinks && link.isSymLink()) {
        // canonicalFilePath() is empty when the link leads to nothing; the link's own target is
        // then used, so the file is created there.
        const QString resolved = link.canonicalFilePath();
        m_target = resolved.isEmpty() ? link.symLinkTarget() : resolved;
    }
    const QByteArray target = QFile::encodeName(m_target);
    int mode = m_mode;
    struct stat old {};
    // stat() looks through a link and lstat() at the link itself, matching what the rename will
    // replace.
    const int found = m_followLinks ? ::stat(target.constData(), &old) : ::lstat(target.constData(), &old);
    // A link that is not followed is replaced like any name.
    if (found == 0 && !S_ISLNK(old.st_mode)) {
        if (!S_ISREG(old.st_mode)) {
            setErrorString(m_fileName + QStringLiteral(": ") + qt_error_string(S_ISDIR(old.st_mode) ? EISDIR : EINVAL));
            return false;
        }
        // Only a mode that was not set explicitly is inherited; with no old file it stays negative
        // and the umask decides.
        if (mode < 0)
            mode = int(old.st_mode & 0777);
    }

    // A name of its own beside the target, hidden, made afresh (no link is
    // followed): the rename then stays inside one folder.
    const QFileInfo info(m_target);
    const QByteArray stem = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName());
    // O_EXCL makes a taken name fail with EEXIST, and only that is worth another random name;
    // other errors end the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp = stem + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".new";
        // With a known mode the file begins as 0600, so nobody else can open it before fchmod()
        // sets the final bits. fchmod() is needed because the umask cuts the mode given to open().
        m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      mode >= 0 ? 0600 : 0666);
        if (m_fd >= 0 || errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        // Saved first, because the calls that follow may change errno.
        const int error = errno;
        m_temp.clear();
        setErrorString(m_fileName + QStringLiteral(": ") + qt_error_string(error));
        return false;
    }
    if (mode >= 0 && ::fchmod(m_fd, mode_t(mode)) != 0) {
        const int error = errno;
        removeTemp();
        setErrorString(m_fileName + QStringLiteral(": ") + qt_error_string(error));
        return false;
    }
    m_room = roomForTest() ? roomForTest()(m_fileName) : -1;
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 SafeFile::writeData(const char* Data, qint64 Size)
{
    if (m_failed || m_fd < 0)
        return -1;
    // Success here means only that the bytes were accepted: those below the 64 KiB threshold wait
    // in m_buffer, and an error in writing them shows up in a later write or in commit().
    m_buffer.append(Data, Size);
    if (m_buffer.size() >= BufferSize && !flushBuffer())
        return -1;
    return Size;
}

bool SafeFile::flushBuffer()
{
    qsizetype done = 0;
    while (done < m_buffer.size()) {
        qint64 chunk = m_buffer.size() - done;
        // With room 100, 60 bytes written and 50 waiting, the first chunk is 40; the next is
        // min(10, 0) = 0 and fails with ENOSPC.
        if (m_room >= 0)
            chunk = std::min(chunk, std::max<qint64>(0, m_room - m_written));
        if (chunk == 0)
            return fail(ENOSPC);
        const ssize_t n = ::write(m_fd, m_buffer.constData() + done, size_t(chunk));
        if (n < 0) {
            // A signal interrupted the call before anything was written, so the same chunk is
            // tried again.
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            return fail(ENOSPC);
        // write() may take less than asked; the loop goes on from done with the rest.
        done += n;
        m_written += n;
    }
    m_buffer.clear();
    return true;
}

bool SafeFile::commit()
{
    if (!isOpen() || m_fd < 0) {
        // After fail() the descriptor is gone but the device is still open, so a commit() that
        // follows a failed write comes here. The first reason is kept, and EBADF is used only when
        // there is none.
        if (errorString().isEmpty() || errorString() == QLatin1String("Unknown error"))
            setErrorString(m_fileName + QStringLiteral(": ") + qt_error_string(EBADF));
        return false;
    }
    if (m_failed || !flushBuffer())
        return false;
    // Before the rename, so that the name cannot come to stand for content that is not yet on the
    // disk.
    if (::fsync(m_fd) != 0)
        return fail(errno);
    struct stat written {};
    if (::fstat(m_fd, &written) != 0)
        return fail(errno);
    if (qint64(written.st_size) != m_written)
        return fail(EIO);
    const int fd = m_fd;
    // Given up before close() is called: if that fails, removeTemp() must not close the same
    // number again, as it may already belong to another file.
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    if (::rename(m_temp.constData(), QFile::encodeName(m_target).constData()) != 0)
        return fail(errno);
    // The neighbour has become the target, so there is nothing left for removeTemp() to delete.
    m_temp.clear();
    removeKilledWrites(m_target);
    // The rename itself on the disk too.
    const int folder = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already replaced, so a folder that cannot be opened or synced does not turn
    // the commit into a failure.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    QIODevice::close();
    return true;
}

void SafeFile::close()
{
    removeTemp();
    if (isOpen())
        QIODevice::close();
}

bool SafeFile::fail(int Error)
{
    m_failed = true;
    setErrorString(m_fileName + QStringLiteral(": ") + qt_error_string(Error));
    removeTemp();
    return false;
}

void SafeFile::removeTemp()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
    m_buffer.clear();
}

bool SafeFile::writeWhole(const QString& FileName, const QByteArray& Bytes, QString* Error, int Mode,
                          bool FollowLinks)
{
    SafeFile file(FileName);
    file.setPermissions(Mode);
    file.setFollowLinks(FollowLinks);
    // The steps stop at the first failure; the destructor then removes any neighbour that is left,
    // and errorString() is read before that.
    if (file.open() && file.write(Bytes) == Bytes.size() && file.commit()) {
        if (Error)
            Error->clear();
        return true;
    }
    if (Error)
        *Error = file.errorString();
    return false;
}
