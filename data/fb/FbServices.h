#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The services interface of the Firebird client library (the service manager
// of a server or of the embedded engine), through the entry points that
// FbLibrary resolves: isc_service_attach, isc_service_start,
// isc_service_query, isc_service_detach and isc_interprete.
//
// Every call fills a status vector and answers whether it succeeded; nothing
// here throws. The caller turns a failed status into its own error.

// The status vector of one call.
class FbServiceStatus
{
public:
    static constexpr int Size = 20;

    // True when the call that filled the vector failed.
    bool failed() const;
    // The server's error number (the vector's second word); 0 when none.
    long errorNumber() const;
    // The first message of the vector, as the library writes it; empty when
    // the call succeeded.
    QString firstMessage() const;
    // Every message of the vector, one per line.
    QString allMessages() const;

    // Marks the vector as failed by this layer (no library call was made).
    void setLocalFailure(const QString& message);

    intptr_t* words() { return m_words; }
    void clear();

private:
    intptr_t m_words[Size] = {};
    QString m_localMessage;
};

namespace FbServices {

// The handle of an attached service manager; 0 when not attached.
using Handle = unsigned int;

// The library is loaded and its services entry points were found. When not,
// every call below fails with a status that says so.
bool available();

// Attaches to ServiceName ("service_mgr" or "host:service_mgr") with the
// attach parameter block Spb.
bool attach(FbServiceStatus& status, const QByteArray& serviceName, const QByteArray& spb,
            Handle& handle);
// Detaches; the handle is 0 afterwards when it succeeded.
bool detach(FbServiceStatus& status, Handle& handle);
// Starts one service action described by the start parameter block.
bool start(FbServiceStatus& status, Handle& handle, const QByteArray& spb);
// The engine of this process runs a service in this process, and its backup
// tool asks for the next volume of a backup file that ends early on the
// process's terminal (or standard input) and waits for the answer. Before
// such a service: standard input becomes /dev/null and the process gives up
// its controlling terminal, so that the question reads an end of file at once
// and the service ends instead of waiting. Done once; later calls do nothing.
void leaveConsole();
// Asks for the items of Request; Reply keeps its size and receives the
// answer (it is zero-filled first).
bool query(FbServiceStatus& status, Handle& handle, const QByteArray& request, QByteArray& reply,
           const QByteArray& send = QByteArray());

} // namespace FbServices
