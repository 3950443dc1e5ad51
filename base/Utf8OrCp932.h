#pragma once

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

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

namespace Utf8OrCp932Detail {

inline bool IsValidUtf8(std::string_view Bytes)
{
    const auto* Text = reinterpret_cast<const uint8_t*>(Bytes.data());
    const auto Length = static_cast<int32_t>(Bytes.size());
    for (int32_t i = 0; i < Length;) {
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

inline void AppendUtf8(std::string& Text, UChar32 c)
{
    uint8_t Out[U8_MAX_LENGTH];
    int32_t n = 0;
    U8_APPEND_UNSAFE(Out, n, c);
    Text.append(reinterpret_cast<const char*>(Out), static_cast<std::size_t>(n));
}

// Each invalid UTF-8 sequence as one U+FFFD; for when ICU has no CP932 table.
inline std::string ReplaceInvalidUtf8(std::string_view Bytes)
{
    std::string Text;
    const auto* Source = reinterpret_cast<const uint8_t*>(Bytes.data());
    const auto Length = static_cast<int32_t>(Bytes.size());
    for (int32_t i = 0; i < Length;) {
        const int32_t Start = i;
        UChar32 c;
        U8_NEXT(Source, i, Length, c);
        if (c < 0)
            AppendUtf8(Text, 0xFFFD);
        else
            Text.append(Bytes.substr(Start, i - Start));
    }
    return Text;
}

// ICU's CP932 table writes U+001A for a byte it cannot map; the text is to
// show U+FFFD there, as for invalid UTF-8.
inline void ReplaceWithFffd(const void*, UConverterToUnicodeArgs* Args, const char*, int32_t,
                            UConverterCallbackReason Reason, UErrorCode* Status)
{
    if (Reason != UCNV_UNASSIGNED && Reason != UCNV_ILLEGAL && Reason != UCNV_IRREGULAR)
        return;
    static const UChar Replacement = 0xFFFD;
    *Status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(Args, &Replacement, 1, 0, Status);
}

// ICU's table follows IBM in swapping the control codes 0x1A, 0x1C and 0x7F;
// Windows keeps every control code as it is. A control code is never part of
// a two-byte character, so those bytes are passed on unchanged.
inline bool IsControlByte(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

}  // namespace Utf8OrCp932Detail

// The bytes as UTF-8 text: valid UTF-8 comes back unchanged; any other text is
// read as CP932 (Windows-31J) with ICU's converter, and only bytes that are
// neither become U+FFFD (one for each byte or pair the converter rejects).
// Control bytes stay as they are. Only the first GiB is read (ICU counts in
// 32 bits). Thread-safe; the result is always valid UTF-8.
inline std::string Utf8OrCp932(std::string_view Bytes)
{
    using namespace Utf8OrCp932Detail;
    Bytes = Bytes.substr(0, std::size_t{1} << 30);
    if (IsValidUtf8(Bytes))
        return std::string(Bytes);
    UErrorCode Status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, void (*)(UConverter*)> Converter(ucnv_open("windows-31j", &Status), &ucnv_close);
    if (U_SUCCESS(Status))
        ucnv_setToUCallBack(Converter.get(), ReplaceWithFffd, nullptr, nullptr, nullptr, &Status);
    if (U_FAILURE(Status))
        return ReplaceInvalidUtf8(Bytes);
    std::string Text;
    // Two-byte characters give one unit each and a byte alone at most one.
    std::u16string Wide(Bytes.size() + 1, u'\0');
    for (std::size_t i = 0; i < Bytes.size();) {
        if (IsControlByte(static_cast<unsigned char>(Bytes[i]))) {
            Text += Bytes[i++];
            continue;
        }
        std::size_t End = i;
        while (End < Bytes.size() && !IsControlByte(static_cast<unsigned char>(Bytes[End])))
            ++End;
        Status = U_ZERO_ERROR;
        const int32_t Length = ucnv_toUChars(Converter.get(), Wide.data(), static_cast<int32_t>(Wide.size()),
                                             Bytes.data() + i, static_cast<int32_t>(End - i), &Status);
        if (U_FAILURE(Status))
            return ReplaceInvalidUtf8(Bytes);
        for (int32_t k = 0; k < Length;) {
            UChar32 c;
            U16_NEXT(Wide.data(), k, Length, c);
            AppendUtf8(Text, U_IS_SURROGATE(c) ? 0xFFFD : c);
        }
        i = End;
    }
    return Text;
}
