#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a call on the user-interface thread,
// so that a program told to stop by its session, by Ctrl+C or by its closed
// terminal ends the way it ends on Esc: through its own handlers, releasing
// what it holds. The call comes from whichever event loop runs next on that
// thread (the main loop or a message box's) once the running handler has
// returned. After the first signal all three have their default action
// again, so a second one of any kind ends the program at once, as if no
// handler were installed: a program that cannot get back to an event loop
// can still be stopped. One object at a time; it restores the default
// handling when destroyed.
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
