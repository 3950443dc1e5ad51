#include "TApplication.h"

#include "Desktop.h"

#include <QString>

std::string ErrorReportText(const std::string& message)
{
    const QString text = QString::fromStdString(message);
    if (!text.isEmpty()) {
        // The last character, whole, even when it lies outside the BMP.
        const auto last = text.toUcs4().back();
        if (last > U'.')
            return message + ".";
    }
    return message;
}

void ShowErrorReport(TDesktop& desktop, const std::exception& error)
{
    ShowErrorReport(desktop, std::string(error.what()));
}

void ShowErrorReport(TDesktop& desktop, const std::string& message)
{
    desktop.ShowMessage(ErrorReportText(message), kApplicationTitle, TDesktop::TIcon::Error);
}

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
