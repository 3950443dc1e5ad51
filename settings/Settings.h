#pragma once

#include <string>
#include <string_view>

// The values the main window takes over from "pexaro.ini". A default-made
// TSettings holds the values that apply when there is no settings file.
struct TSettings {
    bool FileFound = false;
    int Time = 3;               // UpDown1 position and L_Time text, 0..20
    int ShowIntervalMs = 3000;  // Timer2 interval
    int FHideFileName = 0;      // 1: L_File hidden for good
    int FHideExif = 0;          // 1: l_exif hidden for good
    bool FLoop = true;
    int FButtonMode = 0;   // 0..2; not 0: the control bar starts hidden
    int FSizeMode = 0;     // 0..3
    int Percentage = 100;  // picture area relative to the screen: 100, 75 or 50
    int FEffect = 0;       // 0, 1 or 200..212
    int FPreview = 0;      // 1: thumbnail of the next picture
    bool FSoundLoop = false;
    // Opt-in: JPEGs are shown and printed the right way up as their EXIF
    // orientation tag says; off keeps every picture as stored.
    bool FOrientation = false;
    // Opt-in: FORMATS=ALL adds .jpeg, .jpe, PNG, WebP, HEIF/AVIF and TIFF to
    // the search, the show, the preview and printing, and a JPEG's EXIF
    // segment is found after other segments; off keeps .jpg and .bmp alone.
    bool FAllFormats = false;

    bool operator==(const TSettings&) const = default;
};

// Reads the section "DEF" of the INI file at iniPath and validates every key.
// A path that is not a regular file (missing, a folder, a device) gives the
// no-file values with FileFound false; a file that exists but cannot be read
// counts as one without keys. Nothing is reported; throws only std::bad_alloc.
//
// File format: lines "[section]" and "name=value", split at the first "=";
// names and values trimmed of spaces and tabs; section and key names matched
// ignoring ASCII case; a value enclosed in matching '"' or '\'' loses them;
// a value keeps at most 2047 bytes. Lines starting with ";" or "#" are
// comments; there are no inline comments ("OFF ; x" is the whole value) and
// no continuation lines. The first occurrence of a key in any "DEF" section
// wins. A UTF-8 byte order mark is skipped; a file starting with a UTF-16
// byte order mark (LE or BE) is read as UTF-16; lines may end in LF, CR LF
// or CR. Only the first MiB of the file is read; the open never blocks.
TSettings ReadSettings(const std::string& iniPath);

// Converts a settings value to an integer: a text longer than two characters
// starting "0x" or "0X" is read as "$" and the rest; then optional leading
// blanks, an optional sign, and decimal digits or "$" and hexadecimal digits,
// nothing after them, within the signed 32-bit range. Anything else,
// including the empty text, gives defaultValue.
int ConvertSettingsInteger(std::string_view text, int defaultValue);
