#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>

class QObject;

// A small HTTP/1.1 server on 127.0.0.1 for tests of the program's HTTP
// clients. It listens on a port chosen by the system and runs in a thread of
// its own, so that it answers even while the test's thread is blocked (a
// client that waits on the user-interface thread still gets its answer).
//
// Every request is recorded whole: method, path (with its query), headers as
// received and body. Each is answered with the response set for its path, by
// default 200 "OK" with the body "OK", and the connection is closed.
class LocalHttpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;   // in order, values trimmed
        QByteArray body;

        // The first header of that name (matched without regard to case);
        // empty when absent.
        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
    };

    struct Response
    {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray contentType = "text/plain; charset=UTF-8";
        QByteArray body = "OK";
        // Further headers, sent as given (a redirect's Location).
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>", the form a host setting takes.
    QString hostAndPort() const;
    // "http://127.0.0.1:<port>" + path.
    QString url(const QString& path) const;

    // The answer to requests for path (without query); others get the default.
    void setResponse(const QByteArray& path, const Response& response);
    void setDefaultResponse(const Response& response);

    // While held, requests are recorded but not answered; releasing answers
    // the waiting ones.
    void holdAnswers();
    void releaseAnswers();

    QList<Request> requests() const;
    int requestCount() const;
    // Connections accepted so far, whether or not a request came on them (a
    // client of another protocol never sends one and waits for an answer).
    int connectionCount() const;
    void clear();

    // Processes the calling thread's events until at least count requests have
    // been recorded; false when msecs run out first.
    bool waitForRequests(int count, int msecs = 10000) const;

private:
    friend class LocalHttpEngine;

    void record(const Request& request);
    void countConnection();
    Response responseFor(const QByteArray& path) const;
    bool holding() const;

    QThread m_thread;
    QObject* m_engine = nullptr;   // lives in m_thread
    quint16 m_port = 0;

    mutable QMutex m_mutex;
    QList<Request> m_requests;
    QHash<QByteArray, Response> m_responses;
    Response m_default;
    bool m_hold = false;
    int m_connections = 0;
};
