#include "THTTPDownload.h"

#include "HttpRequest.h"
#include "SafeFile.h"

#include <QFile>
#include <QRandomGenerator>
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

        // Saved whole under a name of its own beside the program, or not at
        // all: a full disk leaves no partial archive and says why.
        const QString path = m_folder + QLatin1Char('/') + ZipName + QLatin1Char('.')
                             + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".part");
        QString error;
        if (!SafeFile::writeWhole(path, archive.Body, &error)) {
            Message = error;
            Success = false;
            return;
        }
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
