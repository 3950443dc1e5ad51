#include "QtDesktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QUrl>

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

void TQtDesktop::OpenFolder(const std::string& folder)
{
    // The folder travels as a file URL, never through a shell, so no
    // character of its name can change what is run.
    const QString name = QFile::decodeName(QByteArray::fromStdString(folder));
    QDesktopServices::openUrl(QUrl::fromLocalFile(name));
}
