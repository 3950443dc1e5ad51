#include "QtDesktop.h"
#include "TApplication.h"
#include "U_Form.h"

#include <QDir>

#include <memory>

int main(int argc, char** argv)
{
    // Every size the program works with is in device pixels.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    TQtDesktop desktop;
    TApplication application(argc, argv, desktop);

    TFormOptions options;
    for (int i = 1; i < argc; ++i)
        options.Arguments.emplace_back(argv[i]);
    options.ProgramFolder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/";

    int result = 0;
    {
        auto F_Form = std::make_unique<TF_Form>(desktop, options);
        // The print-layout dialog F_Print is created here, after the main
        // window, once printing exists.
        if (!F_Form->Terminated()) {
            F_Form->show();
            F_Form->activateWindow();
            F_Form->raise();
            F_Form->setFocus();
            result = application.exec();
        }
    }
    return result;
}
