#include "TApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

TApplication::TApplication(int& argc, char** argv, TDesktop& desktop) : QApplication(argc, argv), FDesktop(desktop)
{
    setApplicationName(QString::fromUtf8(kApplicationTitle));
    // Every text of the program is Japanese, whatever the desktop's language,
    // and so are Qt's own dialogs: the print dialog, its printer properties,
    // the standard buttons (Debian's qt6-translations-l10n). Without the file
    // they stay English.
    auto* qtTranslation = new QTranslator(this);
    if (qtTranslation->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTranslation);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    RunGuarded(FDesktop, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
