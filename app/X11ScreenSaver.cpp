#include "X11ScreenSaver.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// Xlib last: its macros (None, Bool, Status …) would clash with the names above.
#include <X11/Xlib.h>

namespace {

Display* X11Display()
{
    // A plain QCoreApplication has no window system at all.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

}  // namespace

bool X11ScreenSaverAvailable()
{
    return X11Display() != nullptr;
}

int X11ScreenSaverTimeout()
{
    Display* display = X11Display();
    if (!display)
        return 0;
    int timeout = 0, interval = 0, preferBlanking = 0, allowExposures = 0;
    XGetScreenSaver(display, &timeout, &interval, &preferBlanking, &allowExposures);
    return timeout;
}

void ResetX11ScreenSaver()
{
    if (Display* display = X11Display()) {
        XResetScreenSaver(display);
        XFlush(display);
    }
}
