#pragma once

#include <QApplication>

#include <exception>
#include <string>

class TDesktop;

// The application's title, the caption of its message boxes.
inline constexpr const char* kApplicationTitle = "Pexaro Ver2.4";

// The text of the default error report: the message with "." appended when
// its last character sorts after "." (UTF-8 in, UTF-8 out).
std::string ErrorReportText(const std::string& message);

// Shows the default error report for an error that ended a handler: an error
// icon, OK, the application title as caption.
void ShowErrorReport(TDesktop& desktop, const std::exception& error);
void ShowErrorReport(TDesktop& desktop, const std::string& message);

// Runs a handler so that no exception crosses a Qt frame: an error ends the
// handler and is shown as the default error report; the program runs on.
template <class F>
void RunGuarded(TDesktop& desktop, F&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        ShowErrorReport(desktop, error);
    } catch (...) {
        ShowErrorReport(desktop, std::string("不明なエラー"));
    }
}

// The application object: its title, and notify() as the backstop that turns
// an error escaping any event, timer or window creation into the report.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv, TDesktop& desktop);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    TDesktop& FDesktop;
};
