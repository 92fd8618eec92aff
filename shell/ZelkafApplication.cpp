/*
 * Guards event delivery with one handler shared by the whole process: notify() turns an escaped
 * FbError or std::exception into text and passes it on, while an exception of another type still
 * travels through.
 */
#include "ZelkafApplication.h"

#include "FbError.h"

namespace {

// A function-local static is built on first use, so a handler can be installed before the
// application object exists.
ZelkafApplication::ExceptionHandler& installedHandler()
{
    static ZelkafApplication::ExceptionHandler handler;
    return handler;
}

} // namespace

ZelkafApplication::ZelkafApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool ZelkafApplication::notify(QObject* receiver, QEvent* event)
{
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const FbError& e) {
        if (!installedHandler())
            throw;
        message = e.message();
    } catch (const std::exception& e) {
        if (!installedHandler())
            throw;
        message = QString::fromUtf8(e.what());
    }
    // Outside the catch block: the handler may run a modal loop.
    const ExceptionHandler handler = installedHandler();
    // Runs a copy, so a handler that installs another one does not destroy itself while running.
    try {
        handler(message);
    } catch (...) {
        // A failing handler must not take the program down with it.
    }
    return false;
}

ZelkafApplication::ExceptionHandler ZelkafApplication::setExceptionHandler(ExceptionHandler handler)
{
    ExceptionHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

bool ZelkafApplication::hasExceptionHandler()
{
    return static_cast<bool>(installedHandler());
}
