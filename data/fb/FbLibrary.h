#pragma once

#include <QString>

namespace Firebird { class IMaster; class IStatus; class IUtil; class IProvider; }

// The Firebird client library, loaded at run time. Until load() succeeds every
// database call fails with a clear FbError; the program itself keeps running.
class FbLibrary
{
public:
    static constexpr const char* DefaultName = "libfbclient.so.2";

    // Loads the library (once) and resolves its entry points. Returns false when
    // it cannot be loaded; errorText() then says why.
    static bool load(const QString& libraryName = QString::fromLatin1(DefaultName));
    static bool isLoaded();
    static QString libraryName();
    static QString errorText();

    // Holds keep the library loaded; the last release after unload() was asked
    // for closes it. Start-up takes one hold around the event loop.
    static void acquire();
    static void release();

    // Throws FbError when the library is not loaded.
    static Firebird::IMaster* master();
    static Firebird::IUtil* util();
    static Firebird::IProvider* provider();

    // Interpreted status lines joined by '\n', ISC code, SQLSTATE and SQL code
    // of a failed status; throws the resulting FbError.
    [[noreturn]] static void raise(Firebird::IStatus* status);
    static void check(Firebird::IStatus* status);

    // ISC services entry points (nullptr when not resolved).
    struct IscApi {
        void* service_attach = nullptr;
        void* service_detach = nullptr;
        void* service_start = nullptr;
        void* service_query = nullptr;
        void* interprete = nullptr;
    };
    static const IscApi& isc();

    // Test hook: forget the loaded library so that a later load() with another
    // name is attempted again. Does not unload code still in use.
    static void resetForTest();
};
