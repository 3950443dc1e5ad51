#pragma once

#include <stdexcept>
#include <string>

// The one base of every error the program raises itself. The message is the
// program's own text (UTF-8), shown as it stands by the default error report.
class EPexaroError : public std::runtime_error {
public:
    explicit EPexaroError(const std::string& message) : std::runtime_error(message) {}
};

// A file that cannot be opened or read; the message names the path the user
// knows and the system's reason.
class EFOpenError : public EPexaroError {
public:
    EFOpenError(const std::string& path, const std::string& reason)
        : EPexaroError("ファイル \"" + path + "\". " + reason + " は開けません")
    {
    }
};
