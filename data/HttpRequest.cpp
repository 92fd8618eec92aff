/*
 * Sends one HTTP request and holds the caller in a nested event loop until the reply finishes,
 * then copies the outcome into an HttpReply. The size limit, the overall deadline and the thread's
 * interruption request all end the wait in the same way: they abort the reply, which then emits
 * finished and quits the loop.
 */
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
                      const QByteArray& ContentType, int TransferTimeout, int Deadline, qint64 MaxBody)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(URL)};
    if (!ContentType.isEmpty())
        request.setRawHeader("Content-Type", ContentType);
    if (TransferTimeout > 0)
        request.setTransferTimeout(TransferTimeout);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    // Declared after the manager so that it is destroyed first: the manager owns its replies as
    // children and would otherwise delete this one before the pointer does.
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, Method, Body));
    bool tooLarge = false;
    if (MaxBody > 0) {
        QNetworkReply* r = reply.get();
        // An announced length over the limit aborts before the body has all arrived; an unknown
        // length comes as -1 and never trips the test. With MaxBody 1000, a total of 5000 aborts
        // and exactly 1000 passes.
        QObject::connect(r, &QNetworkReply::downloadProgress, r, [r, MaxBody, &tooLarge](qint64 received, qint64 total) {
            if (received > MaxBody || total > MaxBody) {
                tooLarge = true;
                r->abort();
            }
        });
    }
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QNetworkReply* r = reply.get();
        QTimer watch;
        watch.setInterval(AbortPollInterval);
        // An interruption request is only a flag and sends no signal, so it has to be polled.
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
        // Once finished has been emitted, nothing would be left to quit the loop.
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    HttpReply result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!tooLarge && status.isValid()) {
        result.Completed = true;
        result.Status = status.toInt();
        result.Reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        result.Body = reply->readAll();
        // Measures what was really read, in case no progress report stopped it.
        tooLarge = MaxBody > 0 && result.Body.size() > MaxBody;
    }
    if (tooLarge) {
        result = HttpReply();
        result.TooLarge = true;
        result.Error = int(QNetworkReply::OperationCanceledError);
        result.ErrorText = QStringLiteral("the reply is longer than %1 bytes").arg(MaxBody);
    } else if (!result.Completed) {
        result.Error = int(reply->error());
        result.ErrorText = reply->errorString();
    }
    return result;
}
