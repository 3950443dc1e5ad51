#pragma once

#include "Desktop.h"

// The real desktop: QMessageBox, QCoreApplication::quit, and the session's
// file manager (FileManager1, else xdg-open).
class TQtDesktop : public TDesktop {
public:
    void ShowMessage(const std::string& text, const std::string& caption, TIcon icon) override;
    void Terminate() override;
    void OpenFolder(const std::string& folder, const std::string& picture) override;
};
