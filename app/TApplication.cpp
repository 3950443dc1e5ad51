#include "TApplication.h"

#include <QString>

const char* const kDesktopEntryId = PEXARO_APP_ID;

TApplication::TApplication(int& argc, char** argv, TDesktop& desktop) : QApplication(argc, argv), FDesktop(desktop)
{
    // Docks and task switchers match a window to its desktop entry by the
    // entry's id: Wayland's app_id is the desktop file name, and X11's window
    // class is the application name. Neither is shown to the user.
    setApplicationName(QString::fromLatin1(kDesktopEntryId));
    setDesktopFileName(QString::fromLatin1(kDesktopEntryId));
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    RunGuarded(FDesktop, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
