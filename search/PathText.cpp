#include "PathText.h"

#include <string_view>

#include "IcuText.h"
#include "Utf8OrCp932.h"

namespace {

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string LowerCase(const std::string& text)
{
    if (IsPlainAscii(text.data(), text.size())) {
        std::string result(text);
        for (char& c : result)
            c = AsciiLower(c);
        return result;
    }
    std::u16string wide;
    std::u16string lower;
    std::string result;
    ShowableUtf16(text.data(), text.size(), wide);
    LowerUtf16(wide, lower);
    Utf16ToUtf8(lower, result);
    return result;
}

std::string ShowableText(const std::string& bytes)
{
    if (IsValidUtf8(bytes))
        return bytes;
    // A folder made on one system may hold names copied from another, so each
    // part is read on its own.
    const std::string_view path(bytes);
    std::string result;
    result.reserve(bytes.size() + 8);
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        result += Utf8OrCp932(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos)
            return result;
        result += '/';
        start = slash + 1;
    }
}

bool ShowableUtf16(const char* bytes, std::size_t size, std::u16string& out)
{
    if (Utf8ToUtf16(bytes, size, out))
        return true;
    const std::string shown = ShowableText(std::string(bytes, size));
    Utf8ToUtf16(shown.data(), shown.size(), out);
    return false;
}

bool HasExtension(const std::string& name, const std::string& ext)
{
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot))
        return ext.empty();
    const char* own = name.data() + dot;
    const std::size_t ownSize = name.size() - dot;
    // The walk tests the name of every file this way, so ASCII is compared without ICU.
    if (IsPlainAscii(own, ownSize) && IsPlainAscii(ext.data(), ext.size())) {
        if (ownSize != ext.size())
            return false;
        for (std::size_t i = 0; i < ownSize; ++i)
            if (AsciiLower(own[i]) != AsciiLower(ext[i]))
                return false;
        return true;
    }
    return LowerCase(name.substr(dot)) == LowerCase(ext);
}

std::string FolderPart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash);
}
