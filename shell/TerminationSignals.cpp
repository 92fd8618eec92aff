/*
 * Turns SIGTERM and SIGINT into a byte on a non-blocking pipe, written by a thread waiting in
 * sigwait or by a plain handler, and read on the user-interface thread through a socket notifier
 * that runs shutDown(). The pipe is made once and stays open after uninstall(), so a byte that
 * arrives while nobody watches waits for the next install().
 */
#include "TerminationSignals.h"

#include "TdmData.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace TerminationSignals {

namespace {

int signalPipe[2] = {-1, -1};
QSocketNotifier* notifier = nullptr;
std::function<void()> quitAction;

sigset_t theSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

void writeByte()
{
    const char byte = 1;
    // Nothing else is safe in a signal handler; a full pipe already says it.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

extern "C" void onSignal(int)
{
    writeByte();
}

bool ensurePipe()
{
    return signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

void setHandler()
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void shutDown()
{
    char bytes[16];
    // Empties the pipe, so that signals which piled up cause one shutdown. Since the pipe does not
    // block, the read on an empty one fails and ends the loop.
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (dmData)
        dmData->DiscardAndDisconnect();
    if (quitAction)
        quitAction();
    else
        QCoreApplication::quit();
}

// A child process (a viewer the desktop opens, a tool) starts with both
// signals as the system has them.
void restoreInChild()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    const sigset_t set = theSignals();
    // A blocked mask survives both fork and exec, so without this the child would never receive
    // either signal.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace

void blockInAllThreads()
{
    static bool blocked = false;
    if (blocked || !ensurePipe())
        return;
    blocked = true;
    const sigset_t set = theSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    pthread_atfork(nullptr, nullptr, restoreInChild);
    setHandler();
    std::thread([set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) == 0)
                writeByte();
        }
    }).detach();
}

void install(std::function<void()> Quit)
{
    uninstall();
    if (!ensurePipe())
        return;
    // Set again because the database library may have put its own handlers in place since
    // blockInAllThreads().
    setHandler();
    quitAction = std::move(Quit);
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { shutDown(); });
}

void uninstall()
{
    delete notifier;
    notifier = nullptr;
    quitAction = nullptr;
}

} // namespace TerminationSignals
