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
// The default actions of the two signals again.
void uninstall();

} // namespace TerminationSignals
