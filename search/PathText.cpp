#include "PathText.h"

#include "IcuText.h"
#include "NameText.h"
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
    TNameText name;
    ReadName(text, name);
    return std::move(name.Lower);
}

std::string ShowableText(const std::string& bytes)
{
    return IsValidUtf8(bytes) ? bytes : ShowNotUtf8(bytes);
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
