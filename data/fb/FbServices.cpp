/*
 * Wraps the services calls of the Firebird client library so that each one reports through a
 * status object and a bool. A caller attaches to get a handle, passes it to start and query, and
 * gives it up with detach. Each of these calls clears the status, checks that the library's entry
 * points are there and, where it passes blocks, that they fit the length arguments, and only then
 * calls the library. A status therefore fails either by a local message, when no library call was
 * made, or by the vector the library filled; the message readers look at the local one first.
 */
#include "FbServices.h"

#include "FbLibrary.h"

#include <ibase.h>

#include <QStringList>
#include <fcntl.h>
#include <limits>
#include <sys/ioctl.h>
#include <unistd.h>
#include <type_traits>

// The library writes straight into the words of FbServiceStatus through a cast pointer, so both
// element types must have the same size.
static_assert(sizeof(ISC_STATUS) == sizeof(intptr_t), "status words are pointer-sized");
static_assert(std::is_same_v<isc_svc_handle, FbServices::Handle>, "service handles are FB_API_HANDLE");

namespace {

using AttachFn = ISC_STATUS (*)(ISC_STATUS*, unsigned short, const ISC_SCHAR*, isc_svc_handle*,
                                unsigned short, const ISC_SCHAR*);
using DetachFn = ISC_STATUS (*)(ISC_STATUS*, isc_svc_handle*);
using StartFn = ISC_STATUS (*)(ISC_STATUS*, isc_svc_handle*, isc_resv_handle*, unsigned short,
                               const ISC_SCHAR*);
using QueryFn = ISC_STATUS (*)(ISC_STATUS*, isc_svc_handle*, isc_resv_handle*, unsigned short,
                               const ISC_SCHAR*, unsigned short, const ISC_SCHAR*, unsigned short,
                               ISC_SCHAR*);
using InterpreteFn = ISC_LONG (*)(ISC_SCHAR*, ISC_STATUS**);

// isc_interprete writes at most 1024 bytes of one message; the buffer leaves
// room to spare.
constexpr int MessageBufferSize = 2048;

// Lengths are passed as unsigned short. Without this limit of 65535, a block of 65536 bytes would
// be announced as 0 bytes long.
constexpr int MaxBlock = std::numeric_limits<unsigned short>::max();

// Returns false so that a caller can fill the status and leave in one statement.
bool notAvailable(FbServiceStatus& status)
{
    status.setLocalFailure(FbLibrary::isLoaded()
                               ? QStringLiteral("The client library %1 has no services interface")
                                     .arg(FbLibrary::libraryName())
                               : QStringLiteral("The client library %1 is not loaded: %2")
                                     .arg(FbLibrary::libraryName(), FbLibrary::errorText()));
    return false;
}

bool tooLong(FbServiceStatus& status, const char* what)
{
    status.setLocalFailure(QStringLiteral("The %1 is too long for the services interface")
                               .arg(QLatin1String(what)));
    return false;
}

// The vector holds an error when its first word is isc_arg_gds and the code
// after it is not 0.
bool vectorFailed(const intptr_t* words)
{
    // A successful call also leaves isc_arg_gds in the first word, with 0 after it, so the tag
    // alone does not mean an error.
    return words[0] == isc_arg_gds && words[1] != 0;
}

// Gives an empty list when the vector holds no error or the library has no isc_interprete; the
// callers tell the two apart with vectorFailed.
QStringList interpret(const intptr_t* words, int maxMessages)
{
    QStringList lines;
    auto fn = reinterpret_cast<InterpreteFn>(FbLibrary::isc().interprete);
    if (!fn || !vectorFailed(words))
        return lines;
    // isc_interprete walks a copy of the vector and moves the pointer on.
    ISC_STATUS copy[FbServiceStatus::Size + 1] = {};
    // The copy is one word longer than the vector and that word stays 0, so the walk meets an end
    // mark even when all 20 words are in use.
    for (int i = 0; i < FbServiceStatus::Size; ++i)
        copy[i] = ISC_STATUS(words[i]);
    ISC_STATUS* p = copy;
    char buffer[MessageBufferSize];
    while (int(lines.size()) < maxMessages) {
        buffer[0] = '\0';
        const ISC_LONG n = fn(buffer, &p);
        if (n <= 0)
            break;
        // The length is capped at 2047, one less than the buffer size.
        lines << QString::fromUtf8(buffer, int(qMin<ISC_LONG>(n, MessageBufferSize - 1)));
    }
    return lines;
}

} // namespace

bool FbServiceStatus::failed() const
{
    return !m_localMessage.isEmpty() || vectorFailed(m_words);
}

long FbServiceStatus::errorNumber() const
{
    // Stays 0 for a local failure, so a zero here does not mean success; failed() decides that.
    return vectorFailed(m_words) ? long(m_words[1]) : 0;
}

QString FbServiceStatus::firstMessage() const
{
    if (!m_localMessage.isEmpty())
        return m_localMessage;
    const QStringList lines = interpret(m_words, 1);
    // An error without readable text still yields its number, so a failed status does not come
    // back with an empty message.
    if (lines.isEmpty() && vectorFailed(m_words))
        return QStringLiteral("Firebird error %1").arg(errorNumber());
    return lines.value(0);
}

QString FbServiceStatus::allMessages() const
{
    if (!m_localMessage.isEmpty())
        return m_localMessage;
    const QStringList lines = interpret(m_words, Size);
    if (lines.isEmpty() && vectorFailed(m_words))
        return QStringLiteral("Firebird error %1").arg(errorNumber());
    return lines.join(QLatin1Char('\n'));
}

void FbServiceStatus::setLocalFailure(const QString& message)
{
    // Clearing comes first because it also empties the local message, and it removes words of an
    // earlier error that errorNumber() would still report.
    clear();
    m_localMessage = message;
}

void FbServiceStatus::clear()
{
    for (intptr_t& w : m_words)
        w = 0;
    m_localMessage.clear();
}

namespace FbServices {

bool available()
{
    const FbLibrary::IscApi& api = FbLibrary::isc();
    return FbLibrary::isLoaded() && api.service_attach && api.service_detach && api.service_start
        && api.service_query && api.interprete;
}

void leaveConsole()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work, so a failed open is not tried again by a later call.
    done = true;
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
    // A session leader that gave up its terminal would hang up its whole
    // foreground group: it keeps it.
    if (::getsid(0) == ::getpid())
        return;
    // The open fails when the process has no controlling terminal, and then there is nothing to
    // give up.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) {
        ::ioctl(tty, TIOCNOTTY);
        ::close(tty);
    }
}

bool attach(FbServiceStatus& status, const QByteArray& serviceName, const QByteArray& spb,
            Handle& handle)
{
    status.clear();
    if (!available())
        return notAvailable(status);
    if (serviceName.size() > MaxBlock)
        return tooLong(status, "service name");
    if (spb.size() > MaxBlock)
        return tooLong(status, "attach parameter block");
    auto fn = reinterpret_cast<AttachFn>(FbLibrary::isc().service_attach);
    // The library works on a local handle that starts at 0; the caller's handle is written only
    // after success.
    isc_svc_handle h = 0;
    fn(reinterpret_cast<ISC_STATUS*>(status.words()), static_cast<unsigned short>(serviceName.size()),
       serviceName.constData(), &h, static_cast<unsigned short>(spb.size()), spb.constData());
    if (status.failed())
        return false;
    handle = h;
    return true;
}

bool detach(FbServiceStatus& status, Handle& handle)
{
    status.clear();
    if (!available())
        return notAvailable(status);
    auto fn = reinterpret_cast<DetachFn>(FbLibrary::isc().service_detach);
    isc_svc_handle h = handle;
    fn(reinterpret_cast<ISC_STATUS*>(status.words()), &h);
    if (status.failed())
        return false;
    // Reached only on success: after a failed detach the caller still holds its old handle and can
    // try again.
    handle = 0;
    return true;
}

bool start(FbServiceStatus& status, Handle& handle, const QByteArray& spb)
{
    status.clear();
    if (!available())
        return notAvailable(status);
    if (spb.size() > MaxBlock)
        return tooLong(status, "start parameter block");
    auto fn = reinterpret_cast<StartFn>(FbLibrary::isc().service_start);
    isc_svc_handle h = handle;
    fn(reinterpret_cast<ISC_STATUS*>(status.words()), &h, nullptr,
       static_cast<unsigned short>(spb.size()), spb.constData());
    // True means that the service was started, not that it has finished; its output and progress
    // are read with query().
    return !status.failed();
}

bool query(FbServiceStatus& status, Handle& handle, const QByteArray& request, QByteArray& reply,
           const QByteArray& send)
{
    status.clear();
    // Done before the checks, so a refused call also leaves zeros instead of an earlier answer.
    reply.fill('\0');
    if (!available())
        return notAvailable(status);
    if (request.size() > MaxBlock)
        return tooLong(status, "query request");
    // The size of reply on entry is the room offered to the library: a caller that wants up to
    // 1024 bytes passes an array of 1024. The size does not shrink to the answer, so its end must
    // be found from the content.
    if (reply.size() > MaxBlock)
        return tooLong(status, "reply buffer");
    if (send.size() > MaxBlock)
        return tooLong(status, "query send items");
    auto fn = reinterpret_cast<QueryFn>(FbLibrary::isc().service_query);
    isc_svc_handle h = handle;
    fn(reinterpret_cast<ISC_STATUS*>(status.words()), &h, nullptr, static_cast<unsigned short>(send.size()),
       send.isEmpty() ? nullptr : send.constData(),
       static_cast<unsigned short>(request.size()), request.constData(),
       static_cast<unsigned short>(reply.size()), reply.data());
    return !status.failed();
}

} // namespace FbServices
