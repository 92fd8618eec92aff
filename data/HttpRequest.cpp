#include "HttpRequest.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace {

constexpr int AbortPollInterval = 100;   // ms

} // namespace

HttpReply HttpRequest(const QByteArray& Method, const QString& URL, const QByteArray& Body,
                      const QByteArray& ContentType, int TransferTimeout, int Deadline)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(URL)};
    if (!ContentType.isEmpty())
        request.setRawHeader("Content-Type", ContentType);
    if (TransferTimeout > 0)
        request.setTransferTimeout(TransferTimeout);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, Method, Body));
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QNetworkReply* r = reply.get();
        QTimer watch;
        watch.setInterval(AbortPollInterval);
        QObject::connect(&watch, &QTimer::timeout, r, [r] {
            if (QThread::currentThread()->isInterruptionRequested())
                r->abort();
        });
        watch.start();
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, r, [r] { r->abort(); });
        if (Deadline > 0)
            deadline.start(Deadline);
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    HttpReply result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        result.Completed = true;
        result.Status = status.toInt();
        result.Reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        result.Body = reply->readAll();
    } else {
        result.Error = int(reply->error());
        result.ErrorText = reply->errorString();
    }
    return result;
}
