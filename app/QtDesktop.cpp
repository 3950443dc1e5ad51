#include "QtDesktop.h"

#include "FileManager.h"

#include <QCoreApplication>
#include <QMessageBox>

void TQtDesktop::ShowMessage(const std::string& text, const std::string& caption, TIcon icon)
{
    QMessageBox box(icon == TIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

void TQtDesktop::Terminate()
{
    QCoreApplication::quit();
}

void TQtDesktop::OpenFolder(const std::string& folder, const std::string& picture)
{
    ShowPictureInFileManager(folder, picture);
}
