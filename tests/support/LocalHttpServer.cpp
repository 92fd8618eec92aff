/*
 * Answers HTTP requests from a thread of its own: LocalHttpEngine accepts connections, gathers
 * each request and writes its answer there, while the LocalHttpServer methods called by a test set
 * the responses and read the records. The two sides share the records, responses, hold flag and
 * connection count, and take m_mutex for each access to these. Sockets are touched in the engine's
 * thread alone, so the test's side reaches them through blocking queued calls, which need that
 * thread's event loop running.
 */
#include "LocalHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// The part of the server that lives in its thread: the listening socket and
// the connections, each with what has arrived of its request.
class LocalHttpEngine : public QObject
{
public:
    explicit LocalHttpEngine(LocalHttpServer* owner) : m_owner(owner) {}

    // Must run in the engine's thread, because a QTcpServer belongs to the thread that creates it.
    // Returns 0 when listening fails, and port() then gives 0.
    quint16 listen()
    {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                m_owner->countConnection();
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    m_buffers.remove(socket);
                    socket->deleteLater();
                });
            }
        });
        return m_server->serverPort();
    }

    // Answers the waiting sockets in the order their requests were completed. The list is copied
    // and emptied first, so the loop runs over a list that nothing else changes; a socket deleted
    // meanwhile leaves a null QPointer and is skipped.
    void releaseHeld()
    {
        const QList<QPointer<QTcpSocket>> held = m_held;
        m_held.clear();
        for (const auto& h : held) {
            if (h)
                answer(h, h->property("zelkafPath").toByteArray());
        }
    }

    void shutDown()
    {
        m_held.clear();
        // The accepted sockets are children of the listening server and go with it, so this has to
        // happen in the thread they live in.
        delete m_server;
        m_server = nullptr;
    }

private:
    // Runs whenever bytes arrive and returns early until the request is complete, keeping what has
    // come in m_buffers. A request that arrives in several pieces is thus recorded once.
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;

        LocalHttpServer::Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        // For "GET /a?x=1 HTTP/1.1" the method is "GET" and the path "/a?x=1"; value() gives empty
        // parts where the line is too short.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i];
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            // Without this header, or with a value that is no number, length is 0 and the request
            // is complete at the blank line.
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        const qsizetype bodyStart = headerEnd + 4;
        if (buffer.size() - bodyStart < length)
            return;   // the rest of the body is still coming
        request.body = buffer.mid(bodyStart, length);
        // buffer refers to the entry removed here and must not be used below; the body has been
        // copied out before.
        m_buffers.remove(socket);

        // Recorded before the hold is looked at, so a test can wait for a request that is still
        // unanswered.
        m_owner->record(request);
        const QByteArray path = request.path.left(request.path.indexOf('?') < 0
                                                      ? request.path.size()
                                                      : request.path.indexOf('?'));
        if (m_owner->holding()) {
            socket->setProperty("zelkafPath", path);
            m_held.append(socket);
            return;
        }
        answer(socket, path);
    }

    void answer(QTcpSocket* socket, const QByteArray& path)
    {
        const LocalHttpServer::Response r = m_owner->responseFor(path);
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.reason + "\r\n";
        out += "Content-Type: " + r.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        for (const auto& h : r.headers)
            out += h.first + ": " + h.second + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += r.body;
        socket->write(out);
        // Closes only once the bytes just written have been sent.
        socket->disconnectFromHost();
    }

    LocalHttpServer* m_owner;
    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_held;
};

QByteArray LocalHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

bool LocalHttpServer::Request::hasHeader(const QByteArray& name) const
{
    // Tells a header sent with an empty value from an absent one, which header() cannot.
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

LocalHttpServer::LocalHttpServer()
{
    m_thread.setObjectName(QStringLiteral("LocalHttpServer"));
    m_thread.start();
    // Made without a parent, since an object with a parent cannot be moved to another thread.
    auto* engine = new LocalHttpEngine(this);
    engine->moveToThread(&m_thread);
    m_engine = engine;
    // Blocks until listening has been tried, so m_port is set before the constructor returns and
    // port() can read it without the lock.
    QMetaObject::invokeMethod(engine, [this, engine] { m_port = engine->listen(); },
                              Qt::BlockingQueuedConnection);
}

LocalHttpServer::~LocalHttpServer()
{
    auto* engine = static_cast<LocalHttpEngine*>(m_engine);
    // The engine goes first, while its thread still handles events; after quit() this blocking
    // call would never return.
    QMetaObject::invokeMethod(engine, [engine] {
        engine->shutDown();
        delete engine;
    }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString LocalHttpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString LocalHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://") + hostAndPort() + path;
}

void LocalHttpServer::setResponse(const QByteArray& path, const Response& response)
{
    QMutexLocker lock(&m_mutex);
    m_responses.insert(path, response);
}

void LocalHttpServer::setDefaultResponse(const Response& response)
{
    QMutexLocker lock(&m_mutex);
    m_default = response;
}

void LocalHttpServer::holdAnswers()
{
    QMutexLocker lock(&m_mutex);
    m_hold = true;
}

void LocalHttpServer::releaseAnswers()
{
    {
        // The lock must end before the blocking call, because releaseHeld() takes the same mutex
        // through responseFor() and the two threads would wait for each other. Clearing the flag
        // first keeps later requests from joining the held list after it has been emptied.
        QMutexLocker lock(&m_mutex);
        m_hold = false;
    }
    auto* engine = static_cast<LocalHttpEngine*>(m_engine);
    QMetaObject::invokeMethod(engine, [engine] { engine->releaseHeld(); }, Qt::BlockingQueuedConnection);
}

QList<LocalHttpServer::Request> LocalHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

int LocalHttpServer::requestCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_requests.size());
}

int LocalHttpServer::connectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

void LocalHttpServer::countConnection()
{
    QMutexLocker lock(&m_mutex);
    ++m_connections;
}

void LocalHttpServer::clear()
{
    QMutexLocker lock(&m_mutex);
    // Responses, the hold flag and the connection count stay as they are.
    m_requests.clear();
}

bool LocalHttpServer::waitForRequests(int count, int msecs) const
{
    // The count runs from the last clear(): with two requests already recorded, waiting for one
    // more takes a count of 3.
    return QTest::qWaitFor([&] { return requestCount() >= count; }, msecs);
}

void LocalHttpServer::record(const Request& request)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
}

LocalHttpServer::Response LocalHttpServer::responseFor(const QByteArray& path) const
{
    QMutexLocker lock(&m_mutex);
    return m_responses.value(path, m_default);
}

bool LocalHttpServer::holding() const
{
    QMutexLocker lock(&m_mutex);
    return m_hold;
}
