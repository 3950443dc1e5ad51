#pragma once

#include <exception>
#include <string>

// What the program asks of the desktop: message boxes, the end of the run and
// opening a folder in the file browser. The windows use only this interface,
// so that tests can record and answer every request without a person.
class TDesktop {
public:
    enum class TIcon { None, Error };

    virtual ~TDesktop() = default;

    // Shows a modal message box with one OK button; returns when it is closed.
    // Texts are UTF-8.
    virtual void ShowMessage(const std::string& text, const std::string& caption, TIcon icon) = 0;

    // Asks the message loop to finish once the running handler has returned.
    virtual void Terminate() = 0;

    // Asks the desktop's file browser to open a local folder, showing picture
    // (which lies in it) selected where the browser can; paths of raw bytes.
    // Returns without waiting for the browser's window; the outcome is not
    // reported.
    virtual void OpenFolder(const std::string& folder, const std::string& picture) = 0;
};

// The application's title, the caption of its message boxes.
inline constexpr const char* kApplicationTitle = "Pexaro Ver2.4";

// The text of the default error report: the message with "." appended when
// its last character sorts after "." (UTF-8 in, UTF-8 out). Every character
// outside ASCII sorts after ".", and so does every byte that starts or
// continues one, so the last byte decides.
inline std::string ErrorReportText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

// Shows the default error report for an error that ended a handler: an error
// icon, OK, the application title as caption.
inline void ShowErrorReport(TDesktop& desktop, const std::string& message)
{
    desktop.ShowMessage(ErrorReportText(message), kApplicationTitle, TDesktop::TIcon::Error);
}

inline void ShowErrorReport(TDesktop& desktop, const std::exception& error)
{
    ShowErrorReport(desktop, std::string(error.what()));
}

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
