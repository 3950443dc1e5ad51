#include "TApplication.h"

#include <QString>

TApplication::TApplication(int& argc, char** argv, TDesktop& desktop) : QApplication(argc, argv), FDesktop(desktop)
{
    setApplicationName(QString::fromUtf8(kApplicationTitle));
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    RunGuarded(FDesktop, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
