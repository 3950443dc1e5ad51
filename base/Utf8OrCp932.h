#pragma once

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Texts from outside the program that may not be UTF-8: camera texts written
// by Japanese cameras and phones, file names made on Japanese Windows and
// copied over unchanged. Both are Shift-JIS in practice, as CP932.
//
// Header only, so that the EXIF reader and the picture search share one
// decoder without depending on each other; a target including it links ICU's
// common library (ICU::uc).

// True when the bytes are valid UTF-8 as ICU reads it (no overlong forms, no
// surrogates, nothing beyond U+10FFFF). Thread-safe.
inline bool IsValidUtf8(std::string_view bytes)
{
    const auto* text = reinterpret_cast<const uint8_t*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size();) {
        if (text[at] < 0x80) {
            ++at;
            continue;
        }
        // ICU counts in 32 bits; a character has at most four bytes.
        const auto left = static_cast<int32_t>(std::min<std::size_t>(bytes.size() - at, U8_MAX_LENGTH));
        int32_t length = 0;
        UChar32 c;
        U8_NEXT(text + at, length, left, c);
        if (c < 0)
            return false;
        at += static_cast<std::size_t>(length);
    }
    return true;
}

namespace Utf8OrCp932Detail {

inline void AppendUtf8(std::string& text, UChar32 c)
{
    uint8_t out[U8_MAX_LENGTH];
    int32_t n = 0;
    U8_APPEND_UNSAFE(out, n, c);
    text.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

// Each invalid UTF-8 sequence as one U+FFFD; for when ICU has no CP932 table.
inline std::string ReplaceInvalidUtf8(std::string_view bytes)
{
    std::string text;
    const auto* source = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(source, i, length, c);
        if (c < 0)
            AppendUtf8(text, 0xFFFD);
        else
            text.append(bytes.substr(start, i - start));
    }
    return text;
}

// ICU's CP932 table writes U+001A for a byte it cannot map; the text is to
// show U+FFFD there, as for invalid UTF-8.
inline void ReplaceWithFffd(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                            UConverterCallbackReason reason, UErrorCode* status)
{
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;
    static const UChar replacement = 0xFFFD;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

// ICU's table follows IBM in swapping the control codes 0x1A, 0x1C and 0x7F;
// Windows keeps every control code as it is. A control code is never part of
// a two-byte character, so those bytes are passed on unchanged.
inline bool IsControlByte(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

}  // namespace Utf8OrCp932Detail

// The bytes read as CP932 (Windows-31J) with ICU's converter, as UTF-8 text;
// only bytes that are not CP932 become U+FFFD (one for each byte or pair the
// converter rejects). Control bytes stay as they are. Only the first GiB is
// read (ICU counts in 32 bits). For bytes known not to be UTF-8; Utf8OrCp932
// decides. Thread-safe; the result is always valid UTF-8.
inline std::string Cp932ToUtf8(std::string_view bytes)
{
    using namespace Utf8OrCp932Detail;
    bytes = bytes.substr(0, std::size_t{1} << 30);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open("windows-31j", &status), &ucnv_close);
    if (U_SUCCESS(status))
        ucnv_setToUCallBack(converter.get(), ReplaceWithFffd, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return ReplaceInvalidUtf8(bytes);
    std::string text;
    // Two-byte characters give one unit each and a byte alone at most one.
    std::u16string wide(bytes.size() + 1, u'\0');
    for (std::size_t i = 0; i < bytes.size();) {
        if (IsControlByte(static_cast<unsigned char>(bytes[i]))) {
            text += bytes[i++];
            continue;
        }
        std::size_t end = i;
        while (end < bytes.size() && !IsControlByte(static_cast<unsigned char>(bytes[end])))
            ++end;
        status = U_ZERO_ERROR;
        const int32_t length = ucnv_toUChars(converter.get(), wide.data(), static_cast<int32_t>(wide.size()),
                                             bytes.data() + i, static_cast<int32_t>(end - i), &status);
        if (U_FAILURE(status))
            return ReplaceInvalidUtf8(bytes);
        for (int32_t k = 0; k < length;) {
            UChar32 c;
            U16_NEXT(wide.data(), k, length, c);
            AppendUtf8(text, U_IS_SURROGATE(c) ? 0xFFFD : c);
        }
        i = end;
    }
    return text;
}

// The bytes as UTF-8 text: valid UTF-8 comes back unchanged; any other text is
// read as CP932 (Cp932ToUtf8). Only the first GiB is read. Thread-safe; the
// result is always valid UTF-8.
inline std::string Utf8OrCp932(std::string_view bytes)
{
    bytes = bytes.substr(0, std::size_t{1} << 30);
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return Cp932ToUtf8(bytes);
}
