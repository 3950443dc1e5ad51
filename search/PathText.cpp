#include "PathText.h"

#include <unicode/utf8.h>

#include "IcuText.h"

namespace {

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}

std::string LowerCase(const std::string& Text)
{
    if (IsPlainAscii(Text.data(), Text.size())) {
        std::string Result(Text);
        for (char& c : Result)
            c = AsciiLower(c);
        return Result;
    }
    std::u16string Wide;
    std::u16string Lower;
    std::string Result;
    Utf8ToUtf16(Text.data(), Text.size(), Wide);
    LowerUtf16(Wide, Lower);
    Utf16ToUtf8(Lower, Result);
    return Result;
}

std::string ShowableText(const std::string& Bytes)
{
    if (IsValidUtf8(Bytes.data(), Bytes.size()))
        return Bytes;
    std::string Result;
    Result.reserve(Bytes.size() + 8);
    const auto* Text = reinterpret_cast<const uint8_t*>(Bytes.data());
    const int32_t Length = static_cast<int32_t>(Bytes.size());
    int32_t i = 0;
    while (i < Length) {
        const int32_t Start = i;
        UChar32 c;
        U8_NEXT(Text, i, Length, c);
        if (c < 0)
            Result += "\xEF\xBF\xBD";
        else
            Result.append(Bytes, Start, i - Start);
    }
    return Result;
}

bool HasExtension(const std::string& Name, const std::string& Ext)
{
    const std::size_t Dot = Name.rfind('.');
    const std::size_t Slash = Name.rfind('/');
    if (Dot == std::string::npos || (Slash != std::string::npos && Slash > Dot))
        return Ext.empty();
    const char* Own = Name.data() + Dot;
    const std::size_t OwnSize = Name.size() - Dot;
    // The walk tests the name of every file this way, so ASCII is compared without ICU.
    if (IsPlainAscii(Own, OwnSize) && IsPlainAscii(Ext.data(), Ext.size())) {
        if (OwnSize != Ext.size())
            return false;
        for (std::size_t i = 0; i < OwnSize; ++i)
            if (AsciiLower(Own[i]) != AsciiLower(Ext[i]))
                return false;
        return true;
    }
    return LowerCase(Name.substr(Dot)) == LowerCase(Ext);
}

std::string FolderPart(const std::string& Path)
{
    const std::size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos)
        return std::string();
    return Path.substr(0, Slash);
}
