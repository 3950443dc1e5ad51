#include "NameText.h"

#include <unicode/uloc.h>

#include <cstring>

#include "IcuText.h"
#include "Utf8OrCp932.h"

namespace {

// CP932's two-byte characters as ICU's converter reads them: a lead byte and a
// byte of the trail range form one character, even an unassigned one.
bool IsCp932Lead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
bool IsCp932Trail(unsigned char c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Whether the default locale lower-cases I as dotless ı, as ICU's Turkish
// and Azerbaijani do; every other ASCII letter lower-cases alike everywhere.
bool DottedILowersDotless()
{
    char language[ULOC_LANG_CAPACITY] = {};
    UErrorCode error = U_ZERO_ERROR;
    uloc_getLanguage(nullptr, language, sizeof language, &error);
    if (U_FAILURE(error))
        return true;
    for (const char* turkic : {"tr", "tur", "az", "aze"})
        if (std::strcmp(language, turkic) == 0)
            return true;
    return false;
}

// Most names are ASCII: their texts need no conversion and no case tables.
// False, with text untouched, for a name that is not ASCII, or that holds an
// I where the locale lower-cases it otherwise.
bool ReadAsciiName(std::string_view bytes, TNameText& text)
{
    bool capitalI = false;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
        capitalI |= c == 'I';
    }
    if (capitalI) {
        if (text.TurkicI < 0)
            text.TurkicI = DottedILowersDotless() ? 1 : 0;
        if (text.TurkicI != 0)
            return false;
    }
    text.Utf8 = true;
    text.Shown.clear();
    text.Identity.clear();
    text.Lower.resize(bytes.size());
    text.Lower16.resize(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        text.Lower[i] = c;
        text.Lower16[i] = static_cast<char16_t>(c);
    }
    return true;
}

}  // namespace

void ReadName(std::string_view bytes, TNameText& text)
{
    if (ReadAsciiName(bytes, text))
        return;
    text.Utf8 = Utf8ToUtf16(bytes.data(), bytes.size(), text.Wide);
    text.Shown.clear();
    text.Identity.clear();
    if (!text.Utf8) {
        text.Shown = ShowNotUtf8(bytes);
        Utf8ToUtf16(text.Shown.data(), text.Shown.size(), text.Wide);
    }
    LowerUtf16(text.Wide, text.Lower16);
    Utf16ToUtf8(text.Lower16, text.Lower);
    if (text.Utf8)
        return;
    text.Identity = text.Lower;
    text.Identity += '\0';
    const std::size_t start = text.Identity.size();
    text.Identity += bytes;
    std::string& identity = text.Identity;
    for (std::size_t i = start; i < identity.size(); ++i) {
        const auto c = static_cast<unsigned char>(identity[i]);
        if (IsCp932Lead(c) && i + 1 < identity.size() && IsCp932Trail(static_cast<unsigned char>(identity[i + 1])))
            ++i;
        else if (c >= 'A' && c <= 'Z')
            identity[i] = static_cast<char>(c - 'A' + 'a');
    }
}

std::string ShowNotUtf8(std::string_view bytes)
{
    // A name, or a folder with its "/", is one part, and that part is the one
    // that is not UTF-8.
    const std::size_t first = bytes.find('/');
    if (first == std::string_view::npos)
        return Cp932ToUtf8(bytes);
    if (first + 1 == bytes.size())
        return Cp932ToUtf8(bytes.substr(0, first)) + '/';
    // A folder made on one system may hold names copied from another, so each
    // part of a longer path is read on its own.
    std::string result;
    result.reserve(bytes.size() + 8);
    for (std::size_t start = 0;;) {
        const std::size_t slash = bytes.find('/', start);
        result += Utf8OrCp932(bytes.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos)
            return result;
        result += '/';
        start = slash + 1;
    }
}
