#include "EndSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end of the pipe the handler writes to; a signal handler may only
// touch something of this kind.
volatile sig_atomic_t gWriteEnd = -1;

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void SetDefaultActions()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

extern "C" void OnEndSignal(int)
{
    const int saved = errno;
    // sigaction may be called in a signal handler: the next signal of any
    // of the kinds ends the program at once.
    SetDefaultActions();
    const char byte = 1;
    if (gWriteEnd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(gWriteEnd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

TEndOnSignals::TEndOnSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), FOnSignal(std::move(onSignal))
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    FReadEnd = fds[0];
    gWriteEnd = fds[1];
    FNotifier = new QSocketNotifier(FReadEnd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TEndOnSignals::SignalArrived);

    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    // One-shot: the handler puts the default back before it runs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TEndOnSignals::~TEndOnSignals()
{
    if (FReadEnd < 0)
        return;
    SetDefaultActions();
    const int writeEnd = gWriteEnd;
    gWriteEnd = -1;
    ::close(writeEnd);
    ::close(FReadEnd);
}

void TEndOnSignals::SignalArrived()
{
    char bytes[16];
    while (::read(FReadEnd, bytes, sizeof bytes) > 0) {
    }
    if (FOnSignal)
        FOnSignal();
}
