#include "TerminationSignals.h"

#include "FbConnection.h"
#include "FbTransaction.h"
#include "TdmData.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace TerminationSignals {

namespace {

int signalPipe[2] = {-1, -1};
QSocketNotifier* notifier = nullptr;
std::function<void()> quitAction;

extern "C" void onSignal(int)
{
    const char byte = 1;
    // Nothing else is safe in a signal handler.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void setHandler(void (*Handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void shutDown()
{
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
    if (dmData) {
        for (FbConnection* connection : {dmData->ibAttachments, dmData->ibcSuper, dmData->IBConnection1}) {
            try {
                connection->transaction()->rollback();
            } catch (...) {
                // The connection is closed below either way.
            }
            try {
                connection->close();
            } catch (...) {
            }
        }
    }
    if (quitAction)
        quitAction();
    else
        QCoreApplication::quit();
}

} // namespace

void install(std::function<void()> Quit)
{
    uninstall();
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    quitAction = std::move(Quit);
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { shutDown(); });
    setHandler(onSignal);
}

void reinstall()
{
    if (notifier)
        setHandler(onSignal);
}

void uninstall()
{
    setHandler(SIG_DFL);
    delete notifier;
    notifier = nullptr;
    for (int& fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    quitAction = nullptr;
}

} // namespace TerminationSignals
