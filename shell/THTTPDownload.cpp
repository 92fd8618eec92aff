#include "THTTPDownload.h"

#include "HttpRequest.h"

#include <QFile>
#include <QTemporaryFile>
#include <exception>

namespace {

const QString TooLargeText = QStringLiteral("النسخة المرسلة أكبر من حجمها المعلن (%1 بايت)");

} // namespace

THTTPDownload::THTTPDownload(const QString& ZipName, const QString& ArchiveURL, const QString& Folder,
                             const ReleaseManifest& Expected)
    : ZipName(ZipName), Expected(Expected), m_archiveURL(ArchiveURL), m_folder(Folder)
{
    setStackSize(StackSize);
}

THTTPDownload::~THTTPDownload()
{
    requestInterruption();
    wait();
}

void THTTPDownload::run()
{
    try {
        const HttpReply archive
            = HttpRequest("GET", m_archiveURL, QByteArray(), QByteArray(), TransferTimeout, 0, Expected.Size);
        if (archive.TooLarge) {
            Success = false;
            Message = TooLargeText.arg(Expected.Size);
            return;
        }
        if (!archive.Completed) {
            Success = false;
            Message.clear();
            return;
        }
        // An error page, whatever its status, or a body too short to be an
        // archive: the server's text is the reason.
        if (!archive.IsSuccess() || archive.Body.size() <= ErrorTextLimit) {
            Success = false;
            Message = QString::fromUtf8(archive.Body);
            if (Message.trimmed().isEmpty())
                Message = QString::number(archive.Status) + QLatin1Char(' ') + QString::fromUtf8(archive.Reason);
            return;
        }

        QTemporaryFile file(m_folder + QLatin1Char('/') + ZipName + QStringLiteral(".XXXXXX.part"));
        file.setAutoRemove(false);
        if (!file.open()) {
            Success = false;
            Message = file.errorString();
            return;
        }
        const QString path = file.fileName();
        if (file.write(archive.Body) != archive.Body.size() || !file.flush()) {
            Message = file.errorString();
            file.close();
            QFile::remove(path);
            Success = false;
            return;
        }
        file.close();
        TempFile = path;
        Success = true;
    } catch (const std::exception& e) {
        Success = false;
        Message = QString::fromUtf8(e.what());
        if (!TempFile.isEmpty()) {
            QFile::remove(TempFile);
            TempFile.clear();
        }
    }
}
