#pragma once

#include "Desktop.h"

// The real desktop: QMessageBox, QCoreApplication::quit and xdg-open through
// QDesktopServices.
class TQtDesktop : public TDesktop {
public:
    void ShowMessage(const std::string& text, const std::string& caption, TIcon icon) override;
    void Terminate() override;
    void OpenFolder(const std::string& folder) override;
};
