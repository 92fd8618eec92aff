#pragma once

#include <QJsonObject>
#include <QString>
#include <QThread>

// The worker of one usage report: it posts the document built from the values
// it was given and ends. It touches no database, no window and no ini file;
// everything it needs is resolved on the user-interface thread before it
// starts. It frees itself (on the user-interface thread) once it has ended.
//
// Workers share nothing. The bookkeeping of live workers (LiveCount, WaitAll,
// AbortAll) belongs to the user-interface thread.
class TActivityThread : public QThread
{
    Q_OBJECT
public:
    // Stack size of a worker.
    static constexpr uint StackSize = 4 * 1024 * 1024;

    TActivityThread(const QString& Module, const QJsonObject& Details, const QString& ClientID,
                    const QString& Version, const QString& URL);
    ~TActivityThread() override;

    // Creates a worker with these values, gives it its stack and starts it.
    // Nobody waits for it or reads a result.
    static void Launch(const QString& Module, const QJsonObject& Details, const QString& ClientID,
                       const QString& Version, const QString& URL);

    const QString Module;
    const QJsonObject Details;   // an empty object when the caller gave none
    const QString ClientID;
    const QString Version;
    const QString URL;

    // Workers created and not yet freed.
    static int LiveCount();
    // Waits until every live worker has ended; false when msecs ran out first.
    static bool WaitAll(int msecs);
    // Makes every live worker drop its request and waits for them: the program
    // does this when its event loop ends, so that no request outlives it.
    static void AbortAll();

protected:
    void run() override;

private:
    // The worker's body: builds the document and posts it; any failure is
    // dropped.
    void PostActivity();
};
