#pragma once

#include "UpdateServer.h"

#include <QByteArray>
#include <QString>
#include <QThread>

// The download of a release archive, on a thread of its own. It fetches the
// archive from the update server, reading no more than the size its manifest
// gives, and saves it under a temporary name in the given folder; it touches
// nothing but the network, its own fields and that file. Its owner reads the
// fields once the thread has finished (QThread::finished arrives on the
// owner's thread) and checks, renames or deletes the file.
class THTTPDownload : public QThread
{
    Q_OBJECT
public:
    // Stack size of the thread.
    static constexpr uint StackSize = 4 * 1024 * 1024;
    // A reply body of at most this many bytes is an error text of the server.
    static constexpr int ErrorTextLimit = 10000;
    // Without progress for this long the archive request is abandoned.
    static constexpr int TransferTimeout = 90000;   // ms

    THTTPDownload(const QString& ZipName, const QString& ArchiveURL, const QString& Folder,
                  const ReleaseManifest& Expected);
    ~THTTPDownload() override;

    const QString ZipName;
    // The signed manifest's word on the archive: it is read no further than
    // its size, and its owner checks the file against it.
    const ReleaseManifest Expected;
    // The archive was fetched and saved as TempFile.
    bool Success = false;
    // Why it failed: the server's error text; empty when no answer came.
    QString Message;
    QString TempFile;

protected:
    void run() override;

private:
    const QString m_archiveURL;
    const QString m_folder;
};
