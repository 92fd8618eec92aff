#pragma once

#include <functional>

// SIGTERM and SIGINT end the program cleanly instead of leaving a window up
// over a database engine that is already gone. The signal handler only writes
// one byte to a pipe; on the user-interface thread the data module's pending
// work is then rolled back, its connections are closed and Quit runs (by
// default QCoreApplication::quit, which ends open dialogs too). Nothing is
// committed on the way out.
namespace TerminationSignals {

void install(std::function<void()> Quit = {});
// The database client library puts handlers of its own on both signals at
// its first attachment (they shut the engine down on another thread, under
// the program's feet). After that attachment this puts ours back; nothing
// when install() has not run.
void reinstall();
// The default actions of the two signals again.
void uninstall();

} // namespace TerminationSignals
