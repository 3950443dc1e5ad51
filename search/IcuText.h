#pragma once

#include <cstddef>
#include <string>

// UTF-16 conversions and lower-casing through ICU, shared by the path helpers and
// the picture list. The out arguments are overwritten; passing the same buffers
// again saves allocations in loops.

// Converts UTF-8 bytes to UTF-16, each invalid sequence becoming one U+FFFD.
// Returns true when the bytes were valid UTF-8.
bool Utf8ToUtf16(const char* bytes, std::size_t size, std::u16string& out);

// Lower-cases UTF-16 text with ICU for the default locale.
void LowerUtf16(const std::u16string& text, std::u16string& out);

// Converts well-formed UTF-16 to UTF-8.
void Utf16ToUtf8(const std::u16string& text, std::string& out);

// True when the bytes are ASCII without "I": ICU lower-cases such text to plain
// ASCII lower case in every locale ("I" is special in Turkish and Azeri).
bool IsPlainAscii(const char* bytes, std::size_t size);
