#pragma once

#include "Desktop.h"

#include <vector>

class QMessageBox;

// The real desktop: QMessageBox, QCoreApplication::quit, and the session's
// file manager (FileManager1, else xdg-open).
class TQtDesktop : public TDesktop {
public:
    void ShowMessage(const std::string& text, const std::string& caption, TIcon icon) override;
    void Terminate() override;
    void OpenFolder(const std::string& folder, const std::string& picture) override;

    // For the end of the program: closes the message boxes open now, as OK
    // would, and shows none from now on, so that a program told to end is
    // not held up by a report nobody will read. Also before the main loop
    // runs (QCoreApplication::quit does nothing then).
    void CloseMessages();

private:
    std::vector<QMessageBox*> FOpenBoxes;
    bool FMessagesClosed = false;
};
