#pragma once

#include <QApplication>
#include <QString>
#include <functional>

// The program's application object. Qt has no exception handler of its own for
// slots and event handlers: this class catches, in notify(), whatever escapes
// the delivery of an event and hands its message to the installed handler, so
// that the program goes on. With no handler installed the exception travels on
// as before.
class ZelkafApplication : public QApplication
{
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(const QString& message)>;

    ZelkafApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Installs handler (empty: none) and returns the one it replaces. Only
    // takes effect while the application object is a ZelkafApplication.
    static ExceptionHandler setExceptionHandler(ExceptionHandler handler);
    static bool hasExceptionHandler();
};
