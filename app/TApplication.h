#pragma once

#include "Desktop.h"

#include <QApplication>

// The id of the program's desktop entry (its file name without ".desktop").
extern const char* const kDesktopEntryId;

// The application object: its name on the desktop, and notify() as the
// backstop that turns an error escaping any event, timer or window creation
// into the report. The title, "Pexaro Ver2.4", is the caption of the message
// boxes (kApplicationTitle).
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv, TDesktop& desktop);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    TDesktop& FDesktop;
};
