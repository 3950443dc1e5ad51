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
#include <string>
#include <vector>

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

// What Qt says while it opens the window system, held back until it has
// opened one. When none can be opened, Qt ends the program with a fatal
// message and a core dump; the program prints its own line instead and ends
// with the status of a program that could not start.
std::vector<std::string> gHeldMessages;

void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const std::string line =
            NoDisplayText(Environment("QT_QPA_PLATFORM"), Environment("DISPLAY"), Environment("WAYLAND_DISPLAY"));
        std::fputs(line.c_str(), stderr);
        std::_Exit(kExitCannotStart);
    }
    gHeldMessages.push_back(qFormatLogMessage(type, context, message).toStdString());
}

// Lets the held messages out, as Qt would have printed them.
void ReleaseStartupMessages(QtMessageHandler previous)
{
    qInstallMessageHandler(previous);
    for (const std::string& message : gHeldMessages)
        std::fprintf(stderr, "%s\n", message.c_str());
    gHeldMessages.clear();
}

}  // namespace

int main(int argc, char** argv)
{
    if (const TCommandLine early = ParseCommandLine(ArgumentsOf(argc, argv));
        early.Request != TCommandLine::TRequest::Show)
        return PrintAndEnd(argc, argv, early.Request);

    // The controls follow the desktop's scale, fractional ones (125 %, 150 %)
    // as they are; the pictures keep the device's own pixels (TF_Form).
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    TQtDesktop desktop;
    const QtMessageHandler previousHandler = qInstallMessageHandler(HoldStartupMessage);
    TApplication application(argc, argv, desktop);
    ReleaseStartupMessages(previousHandler);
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
        return endAsked ? 0 : kExitCannotStart;
    }
    if (endAsked)
        return 0;

    // The application object has taken the window system's own arguments out.
    const TCommandLine commandLine = ParseCommandLine(ArgumentsOf(argc, argv));
    const std::string executableFolder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/";
    const std::string pictures = UserPicturesFolder(
        QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).toStdString(),
        QFile::encodeName(QDir::homePath()).toStdString());
    std::vector<std::string> arguments = commandLine.Arguments;
    if (commandLine.Pictures)
        arguments.insert(arguments.begin(), pictures);
    // Started from the menu, an installed program is given no folder, and
    // from a file manager a picture: it shows the user's pictures, or the
    // picture's folder from that picture on. Run from its own folder, the
    // program shows that folder, as it always has.
    const bool installed = IsInstalledProgram(executableFolder, kDesktopEntryId);
    TFormOptions options;
    options.ProgramFolder = ChooseProgramFolder(executableFolder, Environment("XDG_CONFIG_HOME"), Environment("HOME"));
    // Which files are pictures is a setting.
    const TStartFolder start = ChooseStartFolder(arguments, installed ? pictures : executableFolder, installed,
                                                 ShowsAllFormats(options.ProgramFolder));
    std::fputs(start.Notice.c_str(), stderr);
    options.Arguments = {start.Root};
    options.StartPicture = start.StartPicture;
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
        if (F_Form->FoundNoPictures())
            result = kExitNoPictures;
        form = nullptr;
    }
    return result;
}
