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
    ShowableUtf16(Text.data(), Text.size(), Wide);
    LowerUtf16(Wide, Lower);
    Utf16ToUtf8(Lower, Result);
    return Result;
}

std::string ShowableText(const std::string& Bytes)
{
    if (IsValidUtf8(Bytes.data(), Bytes.size()))
        return Bytes;
    // A folder made on one system may hold names copied from another, so each
    // part is read on its own.
    const std::string_view Path(Bytes);
    std::string Result;
    Result.reserve(Bytes.size() + 8);
    for (std::size_t Start = 0;;) {
        const std::size_t Slash = Path.find('/', Start);
        Result += Utf8OrCp932(Path.substr(Start, Slash == std::string_view::npos ? Slash : Slash - Start));
        if (Slash == std::string_view::npos)
            return Result;
        Result += '/';
        Start = Slash + 1;
    }
}

bool ShowableUtf16(const char* Bytes, std::size_t Size, std::u16string& Out)
{
    if (Utf8ToUtf16(Bytes, Size, Out))
        return true;
    const std::string Shown = ShowableText(std::string(Bytes, Size));
    Utf8ToUtf16(Shown.data(), Shown.size(), Out);
    return false;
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
