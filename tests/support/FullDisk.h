#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A folder on a full disk, for the tests of the files the program writes.
// Two kinds:
//   Injected: the program's file-writing routine (SafeFile) takes at most
//     Room more bytes for any file in the folder and then fails as a full
//     disk fails; runs everywhere.
//   Tmpfs: a real file system of 1 MB (or of Size bytes) mounted on the
//     folder, which fill() fills to its last byte; needs the right to mount
//     (root): where it is missing, available() is false and the test skips
//     that kind.
// Files put in the folder before fill() are the old files a write must keep.
class FullDisk
{
public:
    enum class Kind { Injected, Tmpfs };
    static std::vector<Kind> kinds() { return {Kind::Injected, Kind::Tmpfs}; }
    static const char* name(Kind K) { return K == Kind::Injected ? "injected write failure" : "full tmpfs"; }

    // Check run once on each kind of full disk that can be had here, on the
    // folder Base + "-injected" or "-tmpfs" (made empty), under a trace that
    // names the kind; a kind that cannot be had is skipped and said so.
    static void forEachKind(const QString& Base, const std::function<void(FullDisk& Disk)>& Check);

    // Folder is made when missing; for Tmpfs it must be empty. The mounted
    // file system takes the owner, group and mode of the folder's parent,
    // so that a database server that may write there may write here.
    FullDisk(Kind K, const QString& Folder, qint64 Size = 1024 * 1024);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool available() const { return m_available; }
    QString why() const { return m_why; }
    QString folder() const { return m_folder; }
    QString path(const QString& Name) const { return m_folder + QLatin1Char('/') + Name; }

    // The disk full from now on: Room more bytes still fit into each file
    // written (Injected), or about Room bytes are left free (Tmpfs: less
    // than a page is no room at all).
    void fill(qint64 Room = 0);
    // Room again.
    void makeRoom();

    // The names in the folder, hidden ones included (a write's leftovers).
    QStringList entries() const;

    // An older file of the folder (written before fill()); its path.
    QString put(const QString& Name, const QByteArray& Bytes) const;
    // What a file of the folder holds ("<missing>" when it cannot be read).
    QByteArray contents(const QString& Name) const;

private:
    Kind m_kind;
    QString m_folder;
    bool m_available = false;
    bool m_mounted = false;
    QString m_why;
};
