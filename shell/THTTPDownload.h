#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

// The download of a release archive, on a thread of its own. It fetches the
// archive and its detached signature from the update server and saves the
// archive under a temporary name in the given folder; it touches nothing but
// the network, its own fields and that file. Its owner reads the fields once
// the thread has finished (QThread::finished arrives on the owner's thread)
// and verifies, renames or deletes the file.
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

    THTTPDownload(const QString& ZipName, const QString& ArchiveURL, const QString& SignatureURL,
                  const QString& Folder);
    ~THTTPDownload() override;

    const QString ZipName;
    // The archive was fetched and saved as TempFile (its signature is in
    // Signature, or SignatureError says why there is none).
    bool Success = false;
    // Why it failed: the server's error text; empty when no answer came.
    QString Message;
    QString TempFile;
    QByteArray Signature;
    QString SignatureError;

protected:
    void run() override;

private:
    const QString m_archiveURL;
    const QString m_signatureURL;
    const QString m_folder;
};
