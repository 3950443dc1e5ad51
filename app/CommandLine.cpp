#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

namespace {

// One parser describes the options for parsing and for the help text alike;
// returns the options it knows.
QList<QCommandLineOption> DescribeOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Pexaro: a full-screen slideshow of the JPEG and bitmap pictures in FOLDER and every folder below it.\n"
        "Given a PICTURE (as a file manager's \"Open with\" does), an installed pexaro shows the picture's\n"
        "folder, starting at that picture. Without an argument an installed pexaro shows the user's\n"
        "Pictures folder (XDG_PICTURES_DIR, else the home folder); a pexaro run from its own folder shows\n"
        "the folder that holds it. A FOLDER that does not exist, or a file that is no picture, shows the\n"
        "same, and a line on standard error says so. Exit status: 0 after a show, 1 when the program\n"
        "cannot start, 2 when there is no picture.\n"
        "Settings (pexaro.ini) and music are read from the program's folder when it holds a pexaro.ini,\n"
        "otherwise from $XDG_CONFIG_HOME/pexaro/ (~/.config/pexaro/). See pexaro(1)."));
    QList<QCommandLineOption> options{parser.addHelpOption(), parser.addVersionOption()};
    options << QCommandLineOption(QStringLiteral("help-all"));
    options << QCommandLineOption(QStringLiteral("pictures"),
                                  QStringLiteral("Show the user's Pictures folder (XDG_PICTURES_DIR)."));
    parser.addOption(options.back());
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("The folder to show, or a PICTURE to start at; \"--\" "
                                                "before it when its name starts with \"-\" and "
                                                "is one of these options."),
                                 QStringLiteral("[--] [FOLDER | PICTURE]"));
    return options;
}

// "-h" for a one-letter option name, "--help" for a longer one: the spellings
// that are options. Anything else that starts with "-" is a folder's name.
bool IsOptionSpelling(const QList<QCommandLineOption>& options, const std::string& argument)
{
    for (const QCommandLineOption& option : options)
        for (const QString& name : option.names()) {
            const std::string spelled = (name.size() == 1 ? "-" : "--") + name.toStdString();
            if (argument == spelled)
                return true;
        }
    return false;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    QCommandLineParser parser;
    const QList<QCommandLineOption> known = DescribeOptions(parser);
    TCommandLine result;
    QStringList options{QStringLiteral("pexaro")};
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (!optionsEnded && argument == "--")
            optionsEnded = true;
        else if (!optionsEnded && IsOptionSpelling(known, argument))
            options << QString::fromStdString(argument);
        else
            result.Arguments.push_back(argument);
    }
    // Only spellings of known options reach the parser, so it cannot fail.
    parser.parse(options);
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        result.Request = TCommandLine::TRequest::Help;
    else if (parser.isSet(QStringLiteral("version")))
        result.Request = TCommandLine::TRequest::Version;
    result.Pictures = parser.isSet(QStringLiteral("pictures"));
    return result;
}

std::string CommandLineHelpText()
{
    QCommandLineParser parser;
    DescribeOptions(parser);
    return parser.helpText().toStdString();
}

std::string CommandLineVersionText(const std::string& version)
{
    return "pexaro " + version + "\n";
}
