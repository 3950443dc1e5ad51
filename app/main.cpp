#include "QtDesktop.h"
#include "QtPrinterPlatform.h"
#include "RvPrinters.h"
#include "TApplication.h"
#include "U_Form.h"
#include "U_print.h"

#include <QDir>

#include <memory>

int main(int argc, char** argv)
{
    // Every size the program works with is in device pixels.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    TQtDesktop desktop;
    TApplication application(argc, argv, desktop);

    // The printer object comes before the windows. Its first look at the
    // printers fails only when the printing system itself does, and then the
    // program cannot start.
    TQtPrinterPlatform printerPlatform;
    std::unique_ptr<TRvPrinter> RvPrinter;
    try {
        RvPrinter = std::make_unique<TRvPrinter>(printerPlatform);
    } catch (const std::exception& error) {
        ShowErrorReport(desktop, error);
        return 1;
    }

    TFormOptions options;
    for (int i = 1; i < argc; ++i)
        options.Arguments.emplace_back(argv[i]);
    options.ProgramFolder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/";

    int result = 0;
    {
        auto F_Form = std::make_unique<TF_Form>(desktop, options);
        auto F_Print = std::make_unique<TF_Print>(desktop, *RvPrinter);
        F_Form->SetPrintDialog(F_Print.get());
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
