#pragma once

#include <cstddef>
#include <string>

// UTF-16 conversions and lower-casing through ICU, shared by the path helpers and
// the picture list. The Out arguments are overwritten; passing the same buffers
// again saves allocations in loops.

// Converts UTF-8 bytes to UTF-16, each invalid sequence becoming one U+FFFD.
// Returns true when the bytes were valid UTF-8.
bool Utf8ToUtf16(const char* Bytes, std::size_t Size, std::u16string& Out);

// Lower-cases UTF-16 text with ICU for the default locale.
void LowerUtf16(const std::u16string& Text, std::u16string& Out);

// Converts well-formed UTF-16 to UTF-8.
void Utf16ToUtf8(const std::u16string& Text, std::string& Out);

// True when the bytes are ASCII without "I": ICU lower-cases such text to plain
// ASCII lower case in every locale ("I" is special in Turkish and Azeri).
bool IsPlainAscii(const char* Bytes, std::size_t Size);

// True when the bytes are valid UTF-8.
bool IsValidUtf8(const char* Bytes, std::size_t Size);
