#include "IcuText.h"

#include <unicode/ustring.h>

#include <limits>

#include "PexaroError.h"

namespace {

void Check(UErrorCode error, const char* what)
{
    if (U_FAILURE(error))
        throw EPexaroError(std::string(what) + ": " + u_errorName(error));
}

int32_t Length32(std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 4))
        throw EPexaroError("text too long");
    return static_cast<int32_t>(size);
}

}  // namespace

bool Utf8ToUtf16(const char* bytes, std::size_t size, std::u16string& out)
{
    // Every UTF-8 byte gives at most one UTF-16 unit, a replacement included.
    out.resize(size);
    int32_t length = 0;
    int32_t substitutions = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), Length32(size), &length, bytes, Length32(size), 0xFFFD, &substitutions, &error);
    if (error == U_STRING_NOT_TERMINATED_WARNING)
        error = U_ZERO_ERROR;
    Check(error, "UTF-8 conversion failed");
    out.resize(length);
    return substitutions == 0;
}

void LowerUtf16(const std::u16string& text, std::u16string& out)
{
    const int32_t size = Length32(text.size());
    out.resize(text.size() + 8);
    for (;;) {
        UErrorCode error = U_ZERO_ERROR;
        const int32_t length =
            u_strToLower(out.data(), static_cast<int32_t>(out.size()), text.data(), size, nullptr, &error);
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(length);
            continue;
        }
        if (error == U_STRING_NOT_TERMINATED_WARNING)
            error = U_ZERO_ERROR;
        Check(error, "lower-casing failed");
        out.resize(length);
        return;
    }
}

void Utf16ToUtf8(const std::u16string& text, std::string& out)
{
    out.resize(text.size() * 3);
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8(out.data(), Length32(out.size()), &length, text.data(), Length32(text.size()), &error);
    if (error == U_STRING_NOT_TERMINATED_WARNING)
        error = U_ZERO_ERROR;
    Check(error, "UTF-16 conversion failed");
    out.resize(length);
}

bool IsPlainAscii(const char* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80 || c == 'I')
            return false;
    }
    return true;
}
