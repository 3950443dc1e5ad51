#pragma once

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

    // Asks the desktop's file browser to open a local folder (a path of raw
    // bytes); returns at once, the outcome is not reported.
    virtual void OpenFolder(const std::string& folder) = 0;
};

// The real desktop: QMessageBox, QCoreApplication::quit and xdg-open through
// QDesktopServices.
class TQtDesktop : public TDesktop {
public:
    void ShowMessage(const std::string& text, const std::string& caption, TIcon icon) override;
    void Terminate() override;
    void OpenFolder(const std::string& folder) override;
};
