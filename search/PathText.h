#pragma once

#include <string>

// Text helpers for picture paths. Paths are UTF-8 byte strings with "/" as the
// delimiter; a multi-byte UTF-8 character never contains a "/" byte, so paths
// are split at "/" bytes. Every function is thread-safe and allocates its result.

// The text as ShowableText shows it, converted to lower case by ICU for the
// default locale.
std::string LowerCase(const std::string& text);

// The bytes as showable UTF-8: valid UTF-8 is returned unchanged; any other text
// as ShowNotUtf8 shows it (each part between "/" that is not valid UTF-8 read as
// CP932, and only bytes that are neither as U+FFFD).
std::string ShowableText(const std::string& bytes);

// True when the extension of name, lower-cased, equals ext, lower-cased (both
// with LowerCase). The extension runs from the last "." after the last "/" to the
// end, dot included; without such a dot it is empty.
bool HasExtension(const std::string& name, const std::string& ext);

// The path without its file name and without the "/" before it: "/a/b.jpg" gives
// "/a", "/a.jpg" gives "", a path without "/" gives "".
std::string FolderPart(const std::string& path);
