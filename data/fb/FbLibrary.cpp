#include "FbLibrary.h"
#include "FbError.h"

#include <firebird/Interface.h>


#include <QStringList>
#include <clocale>
#include <cstring>
#include <dlfcn.h>
#include <langinfo.h>

namespace {
using MasterFn = Firebird::IMaster* (*)();
using InterpretFn = ISC_LONG (*)(char*, unsigned int, const ISC_STATUS**);
using SqlStateFn = void (*)(char*, const ISC_STATUS*);
using SqlCodeFn = ISC_LONG (*)(const ISC_STATUS*);

struct Lib {
    void* handle = nullptr;
    QString name = QString::fromLatin1(FbLibrary::DefaultName);
    QString error = QStringLiteral("Firebird client library not loaded");
    Firebird::IMaster* master = nullptr;
    Firebird::IUtil* util = nullptr;
    Firebird::IProvider* provider = nullptr;
    InterpretFn interpret = nullptr;
    SqlStateFn sqlstate = nullptr;
    SqlCodeFn sqlcode = nullptr;
    FbLibrary::IscApi isc;
    int holds = 0;
};

Lib& lib()
{
    static Lib l;
    return l;
}

[[noreturn]] void notLoaded()
{
    throw FbError(QStringLiteral("لم يتم تحميل مكتبة قاعدة البيانات %1: %2")
                      .arg(lib().name, lib().error));
}

// Every name this layer hands the engine (databases, backup files) is UTF-8,
// and the engine turns it into the system's character set to open the file.
// Under a locale whose character set is not UTF-8 ("C" when LANG is unset)
// an Arabic name cannot be turned and is refused: the characters of the
// process are made UTF-8 before the engine first reads them. Messages,
// numbers and dates keep the locale the process was given.
void useUtf8Characters()
{
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
        return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C.utf8");
}
} // namespace

bool FbLibrary::load(const QString& libraryName)
{
    Lib& l = lib();
    if (l.handle)
        return true;
    l.name = libraryName;
    useUtf8Characters();
    void* h = dlopen(libraryName.toLocal8Bit().constData(), RTLD_NOW | RTLD_GLOBAL);
    if (!h) {
        const char* e = dlerror();
        l.error = e ? QString::fromLocal8Bit(e) : QStringLiteral("dlopen failed");
        return false;
    }
    auto getMaster = reinterpret_cast<MasterFn>(dlsym(h, "fb_get_master_interface"));
    if (!getMaster) {
        l.error = QStringLiteral("fb_get_master_interface not found in %1").arg(libraryName);
        dlclose(h);
        return false;
    }
    l.handle = h;
    l.master = getMaster();
    l.util = l.master->getUtilInterface();
    l.provider = l.master->getDispatcher();
    l.interpret = reinterpret_cast<InterpretFn>(dlsym(h, "fb_interpret"));
    l.sqlstate = reinterpret_cast<SqlStateFn>(dlsym(h, "fb_sqlstate"));
    l.sqlcode = reinterpret_cast<SqlCodeFn>(dlsym(h, "isc_sqlcode"));
    l.isc.service_attach = dlsym(h, "isc_service_attach");
    l.isc.service_detach = dlsym(h, "isc_service_detach");
    l.isc.service_start = dlsym(h, "isc_service_start");
    l.isc.service_query = dlsym(h, "isc_service_query");
    l.isc.interprete = dlsym(h, "isc_interprete");
    l.error.clear();
    return true;
}

bool FbLibrary::isLoaded() { return lib().handle != nullptr; }
QString FbLibrary::libraryName() { return lib().name; }
QString FbLibrary::errorText() { return lib().error; }

void FbLibrary::acquire() { ++lib().holds; }
void FbLibrary::release()
{
    if (lib().holds > 0)
        --lib().holds;
}

Firebird::IMaster* FbLibrary::master()
{
    if (!lib().master)
        notLoaded();
    return lib().master;
}

Firebird::IUtil* FbLibrary::util()
{
    if (!lib().util)
        notLoaded();
    return lib().util;
}

Firebird::IProvider* FbLibrary::provider()
{
    if (!lib().provider)
        notLoaded();
    return lib().provider;
}

const FbLibrary::IscApi& FbLibrary::isc() { return lib().isc; }

namespace {

// The first operating system error code of a status vector, 0 when none.
// Every argument takes one slot after its kind but a counted string, which
// takes two.
int osError(const ISC_STATUS* vector)
{
    constexpr ISC_STATUS ArgEnd = 0, ArgCString = 3, ArgUnix = 7, ArgWin32 = 17;
    for (const ISC_STATUS* p = vector; *p != ArgEnd; p += (*p == ArgCString ? 3 : 2)) {
        if (*p == ArgUnix || *p == ArgWin32)
            return int(p[1]);
    }
    return 0;
}

// Every engine code of a status vector, in its order.
QList<long> gdsCodes(const ISC_STATUS* vector)
{
    constexpr ISC_STATUS ArgEnd = 0, ArgGds = 1, ArgCString = 3;
    QList<long> codes;
    for (const ISC_STATUS* p = vector; *p != ArgEnd; p += (*p == ArgCString ? 3 : 2)) {
        if (*p == ArgGds && p[1] != 0)
            codes << long(p[1]);
    }
    return codes;
}

} // namespace

void FbLibrary::raise(Firebird::IStatus* status)
{
    Lib& l = lib();
    const ISC_STATUS* vector = status->getErrors();
    QStringList lines;
    if (l.interpret) {
        const ISC_STATUS* p = vector;
        char buf[1024];
        while (true) {
            const ISC_LONG n = l.interpret(buf, sizeof buf, &p);
            if (n <= 0)
                break;
            lines << QString::fromUtf8(buf, int(n));
        }
    }
    long code = 0;
    if (vector[0] == isc_arg_gds && vector[1] != 0)
        code = long(vector[1]);
    QString state;
    if (l.sqlstate) {
        char s[8] = {};
        l.sqlstate(s, vector);
        state = QString::fromLatin1(s);
    }
    const int sqlCode = l.sqlcode ? int(l.sqlcode(vector)) : 0;
    if (lines.isEmpty())
        lines << QStringLiteral("Firebird error %1").arg(code);
    throw FbError(lines.join(QLatin1Char('\n')), code, state, sqlCode, osError(vector), gdsCodes(vector));
}

void FbLibrary::check(Firebird::IStatus* status)
{
    if (status->getState() & Firebird::IStatus::STATE_ERRORS)
        raise(status);
}

void FbLibrary::resetForTest()
{
    Lib& l = lib();
    l.handle = nullptr;   // the code stays mapped: objects may still use it
    l.master = nullptr;
    l.util = nullptr;
    l.provider = nullptr;
    l.interpret = nullptr;
    l.sqlstate = nullptr;
    l.sqlcode = nullptr;
    l.isc = {};
    l.error = QStringLiteral("Firebird client library not loaded");
}
