#include "IcuText.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <limits>

#include "PexaroError.h"

namespace {

void Check(UErrorCode Error, const char* What)
{
    if (U_FAILURE(Error))
        throw EPexaroError(std::string(What) + ": " + u_errorName(Error));
}

int32_t Length32(std::size_t Size)
{
    if (Size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 4))
        throw EPexaroError("text too long");
    return static_cast<int32_t>(Size);
}

}  // namespace

bool Utf8ToUtf16(const char* Bytes, std::size_t Size, std::u16string& Out)
{
    // Every UTF-8 byte gives at most one UTF-16 unit, a replacement included.
    Out.resize(Size);
    int32_t Length = 0;
    int32_t Substitutions = 0;
    UErrorCode Error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(Out.data(), Length32(Size), &Length, Bytes, Length32(Size), 0xFFFD, &Substitutions, &Error);
    if (Error == U_STRING_NOT_TERMINATED_WARNING)
        Error = U_ZERO_ERROR;
    Check(Error, "UTF-8 conversion failed");
    Out.resize(Length);
    return Substitutions == 0;
}

void LowerUtf16(const std::u16string& Text, std::u16string& Out)
{
    const int32_t Size = Length32(Text.size());
    Out.resize(Text.size() + 8);
    for (;;) {
        UErrorCode Error = U_ZERO_ERROR;
        const int32_t Length =
            u_strToLower(Out.data(), static_cast<int32_t>(Out.size()), Text.data(), Size, nullptr, &Error);
        if (Error == U_BUFFER_OVERFLOW_ERROR) {
            Out.resize(Length);
            continue;
        }
        if (Error == U_STRING_NOT_TERMINATED_WARNING)
            Error = U_ZERO_ERROR;
        Check(Error, "lower-casing failed");
        Out.resize(Length);
        return;
    }
}

void Utf16ToUtf8(const std::u16string& Text, std::string& Out)
{
    Out.resize(Text.size() * 3);
    int32_t Length = 0;
    UErrorCode Error = U_ZERO_ERROR;
    u_strToUTF8(Out.data(), Length32(Out.size()), &Length, Text.data(), Length32(Text.size()), &Error);
    if (Error == U_STRING_NOT_TERMINATED_WARNING)
        Error = U_ZERO_ERROR;
    Check(Error, "UTF-16 conversion failed");
    Out.resize(Length);
}

bool IsPlainAscii(const char* Bytes, std::size_t Size)
{
    for (std::size_t i = 0; i < Size; ++i) {
        const unsigned char c = static_cast<unsigned char>(Bytes[i]);
        if (c >= 0x80 || c == 'I')
            return false;
    }
    return true;
}

bool IsValidUtf8(const char* Bytes, std::size_t Size)
{
    const auto* Text = reinterpret_cast<const uint8_t*>(Bytes);
    const int32_t Length = Length32(Size);
    int32_t i = 0;
    while (i < Length) {
        if (Text[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(Text, i, Length, c);
        if (c < 0)
            return false;
    }
    return true;
}
