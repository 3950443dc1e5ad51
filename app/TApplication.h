#pragma once

#include "Desktop.h"

#include <QApplication>

// The application object: its title, and notify() as the backstop that turns
// an error escaping any event, timer or window creation into the report.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv, TDesktop& desktop);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    TDesktop& FDesktop;
};
