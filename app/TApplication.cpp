#include "TApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

const char* const kDesktopEntryId = PEXARO_APP_ID;

TApplication::TApplication(int& argc, char** argv, TDesktop& desktop) : QApplication(argc, argv), FDesktop(desktop)
{
    // Docks and task switchers match a window to its desktop entry by the
    // entry's id: Wayland's app_id is the desktop file name, and X11's window
    // class is the application name. Neither is shown to the user.
    setApplicationName(QString::fromLatin1(kDesktopEntryId));
    setDesktopFileName(QString::fromLatin1(kDesktopEntryId));
    // Every text of the program is Japanese, whatever the desktop's language,
    // and so are Qt's own dialogs: the print dialog, its printer properties,
    // the standard buttons (Debian's qt6-translations-l10n). Without the file
    // they stay English.
    auto* qtTranslation = new QTranslator(this);
    if (qtTranslation->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTranslation);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    RunGuarded(FDesktop, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
