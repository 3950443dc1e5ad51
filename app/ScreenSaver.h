#pragma once

#include <QObject>

#include <cstdint>

class QTimer;

// Keeps the screen awake while the show runs. Inhibit asks the session's
// org.freedesktop.ScreenSaver service over the session bus not to blank the
// screen or let the machine idle into suspend; where no such service answers
// and the program runs on X11, it resets the X screen saver's idle timer
// instead, now and then, for as long as the request holds. Without a session
// bus and without X11 it does nothing, and it never prints anything.
// User-interface thread only.
class TScreenSaverInhibitor : public QObject {
public:
    enum class TMethod { None, Service, XReset };

    explicit TScreenSaverInhibitor(QObject* parent = nullptr);
    // Releases a request that is still held.
    ~TScreenSaverInhibitor() override;
    TScreenSaverInhibitor(const TScreenSaverInhibitor&) = delete;
    TScreenSaverInhibitor& operator=(const TScreenSaverInhibitor&) = delete;

    // Asks for the screen to stay on; a request already held is kept as it is.
    // Blocks for at most a second when the service does not answer.
    void Inhibit();
    // Lets the screen blank again; nothing happens when no request is held.
    // The service hears of it before this returns.
    void Release();

    bool Inhibited() const { return FInhibited; }
    // How the request held now is kept: None when none is held or no way
    // was found.
    TMethod Method() const { return FMethod; }

private:
    bool InhibitThroughService();
    bool StartXReset();

    bool FInhibited = false;
    TMethod FMethod = TMethod::None;
    bool FServiceFailed = false;  // asked once without an answer: not asked again
    std::uint32_t FCookie = 0;
    QTimer* FXResetTimer = nullptr;
};

// Whether the environment names a session bus: DBUS_SESSION_BUS_ADDRESS, or
// the bus socket in XDG_RUNTIME_DIR. Decided without connecting, so that a
// program without a session does not start one.
bool SessionBusExpected();
