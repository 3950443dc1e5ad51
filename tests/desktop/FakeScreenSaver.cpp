// A session's screen saver as the freedesktop idle-inhibition interface
// describes it: org.freedesktop.ScreenSaver at /org/freedesktop/ScreenSaver
// (and /ScreenSaver, where some desktops serve it) with Inhibit(application,
// reason) returning a cookie and UnInhibit(cookie). It records every call, one
// line each, in the file named by its argument, and prints "ready" once the
// name is taken. A request also ends when its client leaves the bus.
//
//   Inhibit <application> <reason> <cookie> <sender>
//   UnInhibit <cookie> <sender>
//   Gone <cookie>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QMap>
#include <QObject>

#include <cstdio>

class TFakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit TFakeScreenSaver(const QString& logPath) : FLog(logPath)
    {
        FLog.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        FWatcher.setConnection(QDBusConnection::sessionBus());
        FWatcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&FWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& name) {
            for (auto it = FHolders.begin(); it != FHolders.end();) {
                if (it.value() == name) {
                    Record(QStringLiteral("Gone %1").arg(it.key()));
                    it = FHolders.erase(it);
                } else {
                    ++it;
                }
            }
        });
    }

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        const uint cookie = ++FLastCookie;
        FHolders.insert(cookie, message().service());
        FWatcher.addWatchedService(message().service());
        Record(QStringLiteral("Inhibit %1 %2 %3 %4").arg(application, reason).arg(cookie).arg(message().service()));
        return cookie;
    }

    void UnInhibit(uint cookie)
    {
        FHolders.remove(cookie);
        Record(QStringLiteral("UnInhibit %1 %2").arg(cookie).arg(message().service()));
    }

private:
    void Record(const QString& line) { FLog.write((line + QLatin1Char('\n')).toUtf8()); }

    QFile FLog;
    QDBusServiceWatcher FWatcher;
    QMap<uint, QString> FHolders;
    uint FLastCookie = 100;
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake-screensaver LOG\n");
        return 2;
    }
    TFakeScreenSaver service(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"})
        if (!bus.registerObject(QString::fromLatin1(path), &service, QDBusConnection::ExportAllSlots))
            return 1;
    if (!bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}

#include "FakeScreenSaver.moc"
