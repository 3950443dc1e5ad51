#pragma once

#include <string>
#include <vector>

// What the command line asks of the program. The program's own options are
// --help (-h, --help-all), --version (-v) and --pictures; every other argument,
// one starting with "-" too, keeps its old meaning (the first names the folder
// to show, the rest are ignored), and "--" ends the options.
struct TCommandLine {
    enum class TRequest { Show, Help, Version };
    TRequest Request = TRequest::Show;
    // The show's arguments, in order, without the options and the first "--".
    std::vector<std::string> Arguments;
    // --pictures: show the user's Pictures folder; it goes before Arguments.
    bool Pictures = false;
};

// Sorts the arguments after the program name (raw bytes) into options and
// the show's arguments. Needs no application object. Help wins over version.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The texts --help and --version print, each ending in a newline. Need a
// QCoreApplication (its arguments name the program in the usage line).
std::string CommandLineHelpText();
std::string CommandLineVersionText(const std::string& version);
