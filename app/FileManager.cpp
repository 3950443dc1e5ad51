#include "FileManager.h"

#include "ScreenSaver.h"
#include "TApplication.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace {

constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kPath = "/org/freedesktop/FileManager1";
constexpr const char* kInterface = "org.freedesktop.FileManager1";
// A file manager that the bus starts on the call answers once it is up.
constexpr int kServiceTimeoutMs = 5000;
constexpr int kXdgMimeTimeoutMs = 3000;

// true: the service took the request, or may still (it did not answer in
// time); false: there is no such service, or it refused.
bool ShowItems(const std::string& pictureUri)
{
    if (!SessionBusExpected())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ShowItems"));
    call << QStringList{QString::fromLatin1(pictureUri)} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kServiceTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    // A file manager that is slow to answer may still show the folder; a
    // second one started beside it would be one too many.
    return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply");
}

// Whether xdg-open would hand a folder to this program, which would answer
// "open the folder" with another show.
bool FoldersOpenWithThisProgram()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("inode/directory")});
    if (!query.waitForFinished(kXdgMimeTimeoutMs)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    return query.readAllStandardOutput().trimmed() == QByteArray(kDesktopEntryId) + ".desktop";
}

}  // namespace

std::string FileUri(const std::string& path, const std::string& workingFolder)
{
    const std::string absolute = !path.empty() && path.front() == '/' ? path : workingFolder + "/" + path;
    std::string clean;
    for (std::size_t start = 0; start <= absolute.size();) {
        std::size_t end = absolute.find('/', start);
        if (end == std::string::npos)
            end = absolute.size();
        const std::string segment = absolute.substr(start, end - start);
        if (!segment.empty() && segment != ".")
            clean += "/" + segment;
        start = end + 1;
    }
    if (clean.empty())
        clean.push_back('/');  // the root; GCC 12 misreads assigning "/" here as an overlapping copy
    // Every byte but the unreserved ones and the slashes percent-encoded, in
    // upper-case hex, as RFC 3986 writes a path's raw bytes.
    return "file://" + QByteArray::fromStdString(clean).toPercentEncoding("/").toStdString();
}

void ShowPictureInFileManager(const std::string& folder, const std::string& picture)
{
    const std::string working = QFile::encodeName(QDir::currentPath()).toStdString();
    if (ShowItems(FileUri(picture, working)))
        return;
    if (FoldersOpenWithThisProgram()) {
        std::fputs("pexaro: the folder is not opened: the desktop's default program for folders is Pexaro "
                   "itself (xdg-mime default FILE-MANAGER.desktop inode/directory names another)\n",
                   stderr);
        return;
    }
    QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromLatin1(FileUri(folder, working))});
}
