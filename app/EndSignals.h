#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a call on the user-interface thread, so that
// a program told to stop by its session or by Ctrl+C ends the way it ends on
// Esc: through its own handlers, releasing what it holds. The call comes from
// the event loop once the running handler has returned. A second signal of
// either kind ends the program at once, as if no handler were installed, so
// that a program that cannot get back to its event loop can still be stopped.
// One object at a time; it restores the default handling when destroyed.
class TEndOnSignals : public QObject {
public:
    // onSignal runs on the thread that creates this object. When the system
    // has no pipe to spare, the signals keep their default action.
    explicit TEndOnSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TEndOnSignals() override;
    TEndOnSignals(const TEndOnSignals&) = delete;
    TEndOnSignals& operator=(const TEndOnSignals&) = delete;

private:
    void SignalArrived();

    std::function<void()> FOnSignal;
    int FReadEnd = -1;
    QSocketNotifier* FNotifier = nullptr;
};
