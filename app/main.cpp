#include "CommandLine.h"
#include "EndSignals.h"
#include "QtDesktop.h"
#include "QtPrinterPlatform.h"
#include "RvPrinters.h"
#include "ScreenSaver.h"
#include "Startup.h"
#include "TApplication.h"
#include "U_Form.h"
#include "U_print.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::vector<std::string> ArgumentsOf(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// --help and --version print and end before any window system is asked for,
// so they work without a display.
int PrintAndEnd(int argc, char** argv, TCommandLine::TRequest request)
{
    QCoreApplication core(argc, argv);
    const std::string text =
        request == TCommandLine::TRequest::Help ? CommandLineHelpText() : CommandLineVersionText(PEXARO_VERSION);
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const TCommandLine early = ParseCommandLine(ArgumentsOf(argc, argv));
        early.Request != TCommandLine::TRequest::Show)
        return PrintAndEnd(argc, argv, early.Request);

    // Every size the program works with is in device pixels.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    TQtDesktop desktop;
    TApplication application(argc, argv, desktop);
    QCoreApplication::setApplicationVersion(QStringLiteral(PEXARO_VERSION));
    // Lives as long as the windows and ends after them, so that a request to
    // keep the screen awake is let go on every way out of the program.
    TScreenSaverInhibitor screenSaver;

    // SIGTERM, SIGINT and SIGHUP end the program as the end button does, from
    // the start on: while the printers are first looked at, while the windows
    // are made, during the search and while a message box is open. Before the
    // main window exists, or while it is still being made, a signal closes
    // the message box that is open and the program ends once the start-up
    // has returned, without running the show.
    TF_Form* form = nullptr;
    bool endAsked = false;
    TEndOnSignals endOnSignals([&] {
        endAsked = true;
        desktop.CloseMessages();
        if (form)
            RunGuarded(desktop, [&] { form->B_EndClick(); });
    });

    // The printer object comes before the windows. Its first look at the
    // printers fails only when the printing system itself does, and then the
    // program cannot start.
    TQtPrinterPlatform printerPlatform;
    std::unique_ptr<TRvPrinter> RvPrinter;
    try {
        RvPrinter = std::make_unique<TRvPrinter>(printerPlatform);
    } catch (const std::exception& error) {
        ShowErrorReport(desktop, error);
        // Told to end while the report was up: the end the user asked for.
        return endAsked ? 0 : 1;
    }
    if (endAsked)
        return 0;

    // The application object has taken the window system's own arguments out.
    const TCommandLine commandLine = ParseCommandLine(ArgumentsOf(argc, argv));
    const std::string executableFolder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/";
    std::vector<std::string> arguments = commandLine.Arguments;
    if (commandLine.Pictures)
        arguments.insert(
            arguments.begin(),
            QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).toStdString());
    TFormOptions options;
    // The folder searched when the first argument names none stays the
    // executable's, wherever the settings come from.
    options.Arguments = {ChooseRootFolder(arguments, executableFolder)};
    options.ProgramFolder = ChooseProgramFolder(executableFolder, Environment("XDG_CONFIG_HOME"), Environment("HOME"));
    options.ScreenSaver = &screenSaver;

    int result = 0;
    {
        auto F_Form = std::make_unique<TF_Form>(desktop, options);
        form = F_Form.get();
        // A signal while the window was being made found no window to end.
        if (endAsked)
            RunGuarded(desktop, [&] { F_Form->B_EndClick(); });
        auto F_Print = std::make_unique<TF_Print>(desktop, *RvPrinter);
        F_Form->SetPrintDialog(F_Print.get());
        if (!F_Form->Terminated() && !endAsked) {
            // A Wayland client cannot place its window: there the desktop is
            // asked for the full-screen state, which covers the screen.
            if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
                F_Form->showFullScreen();
            else
                F_Form->show();
            F_Form->activateWindow();
            F_Form->raise();
            F_Form->setFocus();
            result = application.exec();
        }
        form = nullptr;
    }
    return result;
}
