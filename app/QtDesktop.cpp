#include "QtDesktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QUrl>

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

void TQtDesktop::OpenFolder(const std::string& folder)
{
    // The folder travels as a file URL, never through a shell, so no
    // character of its name can change what is run.
    const QString name = QFile::decodeName(QByteArray::fromStdString(folder));
    QDesktopServices::openUrl(QUrl::fromLocalFile(name));
}
