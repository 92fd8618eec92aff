#pragma once

#include <functional>

// SIGTERM and SIGINT end the program cleanly instead of leaving a window up
// over a database engine that is already gone. On the user-interface thread
// the data module's pending work is rolled back, its connections are closed
// and Quit runs (by default QCoreApplication::quit, which ends open dialogs
// too). Nothing is committed on the way out.
//
// The database client library puts handlers of its own on both signals when
// it first attaches a database (and again when its engine is loaded anew);
// they shut the engine down on a thread of their own, under the program's
// feet. So the program blocks both signals in every thread and takes them
// with sigwait on a thread of its own, which only writes one byte to a pipe
// that the user-interface thread watches: no handler, the library's or ours,
// ever runs in the middle of database work.
namespace TerminationSignals {

// First thing in main, before any other thread exists: blocks both signals
// in this thread, so in every thread started later, and starts the thread
// that takes them. Threads that already run get a handler that writes the
// same byte. Child processes start with the signals unblocked and at their
// default actions.
void blockInAllThreads();

// Watches the pipe from now on (needs the application object).
void install(std::function<void()> Quit = {});
// Stops watching.
void uninstall();

} // namespace TerminationSignals
