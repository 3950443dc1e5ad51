#pragma once

#include <string>
#include <string_view>

// The texts the picture list keeps of a name as found on disk (a file name, or
// a folder of a path with its "/"), made in one pass that decides once whether
// the bytes are UTF-8.
struct TNameText {
    // The bytes are valid UTF-8; they are shown as they are.
    bool Utf8 = true;
    // Unless Utf8: the bytes made showable (ShowNotUtf8).
    std::string Shown;
    // The shown text lower-cased by ICU for the default locale, in UTF-16 for
    // the sort key and in UTF-8.
    std::u16string Lower16;
    std::string Lower;
    // Unless Utf8: the text by which equal names are recognised, Lower, a zero
    // byte and the bytes themselves with the ASCII letters that are characters
    // of their own lower-cased. So IMG.JPG and img.jpg written in CP932 are one
    // name, while different bytes that show alike (CP932 maps some characters
    // twice, and bytes that are neither show as U+FFFD) stay apart. A valid
    // UTF-8 name is recognised by Lower alone.
    std::string Identity;
    // Working space.
    std::u16string Wide;
    // Whether the default locale lower-cases I as dotless ı (1) or not (0),
    // or not yet looked up (-1): looked up once for the life of this object.
    int TurkicI = -1;
};

// Makes the texts of bytes in text, replacing what it held and reusing its
// buffers. Thread-safe for different text objects. Throws EPexaroError when
// ICU fails or the bytes are too long for it.
void ReadName(std::string_view bytes, TNameText& text);

// Bytes that are not valid UTF-8, as showable UTF-8: each part between "/" that
// is not valid UTF-8 is read as CP932 (Utf8OrCp932: names made on Japanese
// Windows), and only bytes that are neither become U+FFFD. No CP932 character
// holds a "/" byte, so the parts are those of the path. Thread-safe.
std::string ShowNotUtf8(std::string_view bytes);
