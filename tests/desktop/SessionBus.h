#pragma once

// A session bus of the test's own (dbus-daemon with a configuration that
// knows no services) and, on it, the recording services the tests write
// from the freedesktop interfaces (the screen saver, the file manager).

#include "Deadline.h"
#include "TempFolder.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

#include <QFile>

#include <chrono>
#include <stdexcept>
#include <string>

class TSessionBus {
public:
    TSessionBus()
    {
        const QString config = QString::fromStdString(FFolder.File("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the bus configuration");
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<auth>EXTERNAL</auth><policy context=\"default\">"
                                  "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                  "<allow own=\"*\"/></policy></busconfig>\n")
                       .arg(QString::fromStdString(FFolder.Path()))
                       .toUtf8());
        file.close();
        FDaemon.setChildProcessModifier(EndWithTheTest);
        FDaemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
        if (!FDaemon.waitForStarted(10000))
            throw std::runtime_error("cannot start dbus-daemon");
        const QDeadlineTimer told(10000);
        while (!FDaemon.canReadLine() && FDaemon.waitForReadyRead(static_cast<int>(told.remainingTime()))) {
        }
        FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
        if (FAddress.isEmpty())
            throw std::runtime_error("dbus-daemon told no address");
    }
    ~TSessionBus()
    {
        FDaemon.terminate();
        FDaemon.waitForFinished(5000);
    }
    TSessionBus(const TSessionBus&) = delete;
    TSessionBus& operator=(const TSessionBus&) = delete;

    const QString& Address() const { return FAddress; }

private:
    TTempFolder FFolder;
    QProcess FDaemon;
    QString FAddress;
};

// A recording service (fake-screensaver, fake-filemanager) on a bus; its
// calls, one per line.
class TRecordingService {
public:
    TRecordingService(const QString& program, const QString& busAddress)
    {
        FLogPath = QString::fromStdString(FFolder.File("calls.log"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        FService.setProcessEnvironment(environment);
        FService.setChildProcessModifier(EndWithTheTest);
        FService.start(program, {FLogPath});
        if (!FService.waitForStarted(10000))
            throw std::runtime_error("cannot start " + program.toStdString());
        const QDeadlineTimer told(10000);
        while (!FService.canReadLine() && FService.waitForReadyRead(static_cast<int>(told.remainingTime()))) {
        }
        if (FService.readLine().trimmed() != "ready")
            throw std::runtime_error(program.toStdString() + " did not take its name");
    }
    ~TRecordingService()
    {
        FService.terminate();
        FService.waitForFinished(5000);
    }
    TRecordingService(const TRecordingService&) = delete;
    TRecordingService& operator=(const TRecordingService&) = delete;

    // The calls so far, each line's first word and its arguments.
    QStringList Calls() const
    {
        QFile file(FLogPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Just the first words ("Inhibit", "UnInhibit", "Gone", "ShowItems").
    QStringList Kinds() const
    {
        QStringList kinds;
        for (const QString& line : Calls())
            kinds << line.section(QLatin1Char(' '), 0, 0);
        return kinds;
    }

    // Waits until there are at least count calls; returns whether there are.
    bool WaitForCalls(int count, std::chrono::milliseconds limit = std::chrono::seconds(30)) const
    {
        return WaitUntil([&] { return Calls().size() >= count; }, limit);
    }

private:
    TTempFolder FFolder;
    QString FLogPath;
    QProcess FService;
};
