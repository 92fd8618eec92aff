#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

// A file that is replaced whole or not at all. What is written goes into a
// new file beside FileName (in its folder, so that a rename can put it in
// its place); commit() writes out what is still buffered, brings the file to
// the disk, checks that it holds every byte, and only then renames it over
// FileName. Any failure on the way (a full disk above all) removes the new
// file, leaves the one that was there exactly as it was, and is reported:
// write() returns -1, commit() false, and errorString() names the file and
// the reason. Destroyed or closed without commit(), nothing is replaced.
//
// The new file takes the permissions of the file it replaces, or the
// process's usual ones (0666 less the umask) when there is none, unless
// setPermissions() asks for others. A write that is replaced whole removes
// what writes of the same file that were killed left beside it. A FileName that is a symbolic link is
// written where the link leads, unless setFollowLinks(false): the link itself
// is then replaced by the file.
class SafeFile : public QIODevice
{
public:
    explicit SafeFile(const QString& FileName);
    ~SafeFile() override;

    QString fileName() const { return m_fileName; }

    // Unix permission bits (0600) of the new file, whatever the umask.
    void setPermissions(int Mode) { m_mode = Mode; }
    void setFollowLinks(bool Follow) { m_followLinks = Follow; }

    // Write only. False, with errorString() set, when the new file cannot
    // be made beside FileName.
    bool open(OpenMode Mode) override;
    bool open() { return open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    // Without commit(): the new file is removed, nothing is replaced.
    void close() override;

    bool commit();
    // A failure seen after open() (the written bytes did not all reach the file).
    bool failed() const { return m_failed; }

    // FileName replaced by Bytes; false, with Error ("FileName: reason"),
    // when it could not be, the old file left as it was. Mode as
    // setPermissions, -1 for the default.
    static bool writeWhole(const QString& FileName, const QByteArray& Bytes, QString* Error = nullptr,
                           int Mode = -1, bool FollowLinks = true);

    // Tests make a disk full: Room(FileName) is how many bytes the disk
    // still takes for FileName (negative: no limit). A write past it fails
    // after writing what fits, with the operating system's "no space" error.
    // An empty function lifts the limit.
    using RoomFunction = std::function<qint64(const QString& FileName)>;
    static void setRoomForTest(RoomFunction Room);

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* Data, qint64 Size) override;

private:
    bool flushBuffer();
    bool fail(int Error);
    void removeTemp();

    QString m_fileName;      // as given
    QString m_target;        // what the rename replaces
    QByteArray m_temp;       // the new file's path, encoded
    QByteArray m_buffer;
    int m_fd = -1;
    int m_mode = -1;
    bool m_followLinks = true;
    bool m_failed = false;
    qint64 m_written = 0;    // bytes handed to the operating system
    qint64 m_room = -1;      // from the test seam, fixed at open()
};
