// A session's file manager as the freedesktop file manager interface
// describes it: org.freedesktop.FileManager1 at /org/freedesktop/FileManager1
// with ShowFolders, ShowItems and ShowItemProperties, each taking a list of
// URIs and a start-up id. It records every call, one line each, in the file
// named by its argument, shows nothing, and prints "ready" once the name is
// taken.
//
//   ShowItems <uri> [<uri> ...] startup=<id>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QStringList>

#include <cstdio>

class TFakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit TFakeFileManager(const QString& logPath) : FLog(logPath)
    {
        FLog.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }

public slots:
    void ShowFolders(const QStringList& uris, const QString& startupId) { Record("ShowFolders", uris, startupId); }
    void ShowItems(const QStringList& uris, const QString& startupId) { Record("ShowItems", uris, startupId); }
    void ShowItemProperties(const QStringList& uris, const QString& startupId)
    {
        Record("ShowItemProperties", uris, startupId);
    }

private:
    void Record(const char* method, const QStringList& uris, const QString& startupId)
    {
        const QString line = QString::fromLatin1(method) + QLatin1Char(' ') + uris.join(QLatin1Char(' ')) +
                             QStringLiteral(" startup=") + startupId + QLatin1Char('\n');
        FLog.write(line.toUtf8());
    }

    QFile FLog;
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake-filemanager LOG\n");
        return 2;
    }
    TFakeFileManager service(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &service, QDBusConnection::ExportAllSlots))
        return 1;
    if (!bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}

#include "FakeFileManager.moc"
