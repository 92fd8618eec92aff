#pragma once

#include <QByteArray>
#include <QString>

// The answer to one HTTP request.
struct HttpReply
{
    // An HTTP status came back (whatever its number).
    bool Completed = false;
    int Status = 0;
    QByteArray Reason;
    QByteArray Body;
    // When not completed: the network error's number and text.
    int Error = 0;
    QString ErrorText;
    // The body was announced or grew longer than the caller's limit and the
    // request was abandoned (not completed; the body is dropped).
    bool TooLarge = false;

    bool IsSuccess() const { return Completed && Status >= 200 && Status <= 299; }
};

// One HTTP request over a network manager of the calling thread, waiting in a
// local event loop that takes no user input. It is abandoned (not completed)
// after TransferTimeout ms without progress or Deadline ms in all (0: no
// limit), when the calling thread is asked to stop, and when the body would
// exceed MaxBody bytes (0: no limit). ContentType is sent when not empty.
// A redirect is followed only to the same scheme, host and port; any other
// comes back as the redirect's own status.
HttpReply HttpRequest(const QByteArray& Method, const QString& URL, const QByteArray& Body = QByteArray(),
                      const QByteArray& ContentType = QByteArray(), int TransferTimeout = 0,
                      int Deadline = 0, qint64 MaxBody = 0);
