/*
 * Sends one usage report per worker thread and keeps a set of the workers still alive. Launch
 * creates and starts a worker, which enters the set in its constructor and leaves it in its
 * destructor, while run does nothing but post. When the application is about to quit, AbortAll
 * interrupts and joins whatever is left.
 */
#include "TActivityThread.h"

#include "UsageReport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSet>

namespace {

// Live workers; read and changed on the user-interface thread only.
QSet<TActivityThread*>& liveWorkers()
{
    static QSet<TActivityThread*> set;
    return set;
}

// Ends the requests still running when the event loop ends.
void watchApplicationEnd()
{
    // QPointer turns null when the application object dies, so a later one is hooked again, while
    // repeated launches under the same one connect once.
    static QPointer<QCoreApplication> watched;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || watched == app)
        return;
    watched = app;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { TActivityThread::AbortAll(); },
                     Qt::DirectConnection);
}

} // namespace

TActivityThread::TActivityThread(const QString& Module, const QJsonObject& Details,
                                 const QString& ClientID, const QString& Version, const QString& URL)
    : Module(Module), Details(Details), ClientID(ClientID), Version(Version), URL(URL)
{
    liveWorkers().insert(this);
}

TActivityThread::~TActivityThread()
{
    liveWorkers().remove(this);
}

void TActivityThread::Launch(const QString& Module, const QJsonObject& Details,
                             const QString& ClientID, const QString& Version, const QString& URL)
{
    watchApplicationEnd();
    auto* worker = new TActivityThread(Module, Details, ClientID, Version, URL);
    // Must precede start(): a stack size set later has no effect on the running thread.
    worker->setStackSize(StackSize);
    // finished comes from the worker; the deletion runs where the object
    // lives, on the user-interface thread.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

int TActivityThread::LiveCount()
{
    return int(liveWorkers().size());
}

bool TActivityThread::WaitAll(int msecs)
{
    // One deadline covers all the waits together, so ten workers still take at most msecs, not ten
    // times that.
    const QDeadlineTimer deadline(msecs);
    const QList<TActivityThread*> workers = liveWorkers().values();
    bool all = true;
    for (TActivityThread* w : workers) {
        if (!w->wait(deadline))
            all = false;
    }
    return all;
}

void TActivityThread::AbortAll()
{
    const QList<TActivityThread*> workers = liveWorkers().values();
    // All are interrupted before the first wait, so they wind down in parallel.
    for (TActivityThread* w : workers)
        w->requestInterruption();
    for (TActivityThread* w : workers)
        w->wait();
}

void TActivityThread::run()
{
    PostActivity();
}

void TActivityThread::PostActivity()
{
    // An exception leaving run() would end the whole program.
    try {
        const QByteArray body = ActivityDocument(ClientID, Version, Module, Details);
        QString response;
        HttpPostJson(URL, body, response, QStringLiteral("POST"));
    } catch (...) {
        // A report never fails visibly.
    }
}
