#include "ScreenSaver.h"

#include "X11ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kApplicationName = "Pexaro";
constexpr const char* kReason = "スライドショー表示中";
constexpr int kServiceTimeoutMs = 1000;
// The X screen saver is reset at half its time-out, at least every 30 s (the
// power-saving stages count from the same idle time) and at most every second.
constexpr int kLongestXResetMs = 30000;
constexpr int kShortestXResetMs = 1000;

}  // namespace

bool SessionBusExpected()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return std::string(address).rfind("disabled:", 0) != 0;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    struct stat info {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

TScreenSaverInhibitor::TScreenSaverInhibitor(QObject* parent) : QObject(parent)
{
}

TScreenSaverInhibitor::~TScreenSaverInhibitor()
{
    Release();
}

void TScreenSaverInhibitor::Inhibit()
{
    if (FInhibited)
        return;
    FInhibited = true;
    if (InhibitThroughService())
        FMethod = TMethod::Service;
    else if (StartXReset())
        FMethod = TMethod::XReset;
}

void TScreenSaverInhibitor::Release()
{
    if (!FInhibited)
        return;
    FInhibited = false;
    if (FMethod == TMethod::Service) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
        call << FCookie;
        // A reply is awaited so that the request is gone even when the
        // program ends right after this.
        QDBusConnection::sessionBus().call(call, QDBus::Block, kServiceTimeoutMs);
    } else if (FMethod == TMethod::XReset) {
        FXResetTimer->stop();
    }
    FMethod = TMethod::None;
}

bool TScreenSaverInhibitor::InhibitThroughService()
{
    if (FServiceFailed || !SessionBusExpected())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        FServiceFailed = true;
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QString::fromUtf8(kApplicationName) << QString::fromUtf8(kReason);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kServiceTimeoutMs);
    const QList<QVariant> values = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || values.size() != 1 ||
        values.front().metaType().id() != QMetaType::UInt) {
        // No such service on this bus (or one that does not follow the
        // interface): the other way is taken from now on.
        FServiceFailed = true;
        return false;
    }
    FCookie = values.front().toUInt();
    return true;
}

bool TScreenSaverInhibitor::StartXReset()
{
    if (!X11ScreenSaverAvailable())
        return false;
    const int timeoutSeconds = X11ScreenSaverTimeout();
    const int period = timeoutSeconds > 0 ? std::clamp(timeoutSeconds * 1000 / 2, kShortestXResetMs, kLongestXResetMs)
                                          : kLongestXResetMs;
    if (!FXResetTimer) {
        FXResetTimer = new QTimer(this);
        connect(FXResetTimer, &QTimer::timeout, this, &ResetX11ScreenSaver);
    }
    FXResetTimer->start(period);
    ResetX11ScreenSaver();
    return true;
}
