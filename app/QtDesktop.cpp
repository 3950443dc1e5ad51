#include "QtDesktop.h"

#include "FileManager.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <algorithm>

void TQtDesktop::ShowMessage(const std::string& text, const std::string& caption, TIcon icon)
{
    if (FMessagesClosed)
        return;
    QMessageBox box(icon == TIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok);
    // A box shown from a handler that runs while another box is open sits
    // above it; each is known until its exec returns.
    FOpenBoxes.push_back(&box);
    box.exec();
    FOpenBoxes.erase(std::find(FOpenBoxes.begin(), FOpenBoxes.end(), &box));
}

void TQtDesktop::Terminate()
{
    QCoreApplication::quit();
}

void TQtDesktop::CloseMessages()
{
    FMessagesClosed = true;
    for (QMessageBox* box : FOpenBoxes)
        box->done(QMessageBox::Ok);
}

void TQtDesktop::OpenFolder(const std::string& folder, const std::string& picture)
{
    ShowPictureInFileManager(folder, picture);
}
