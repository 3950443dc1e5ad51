#pragma once

#include <string>

// Text helpers for picture paths. Paths are UTF-8 byte strings with "/" as the
// delimiter; a multi-byte UTF-8 character never contains a "/" byte, so paths
// are split at "/" bytes. Every function is thread-safe and allocates its result.

// The text converted to lower case by ICU for the default locale. Bytes that are
// not valid UTF-8 come back as U+FFFD.
std::string LowerCase(const std::string& Text);

// The bytes as showable UTF-8: valid UTF-8 is returned unchanged, every invalid
// sequence is replaced by one U+FFFD.
std::string ShowableText(const std::string& Bytes);

// True when the extension of Name, lower-cased, equals Ext, lower-cased (both
// with LowerCase). The extension runs from the last "." after the last "/" to the
// end, dot included; without such a dot it is empty.
bool HasExtension(const std::string& Name, const std::string& Ext);

// The path without its file name and without the "/" before it: "/a/b.jpg" gives
// "/a", "/a.jpg" gives "", a path without "/" gives "".
std::string FolderPart(const std::string& Path);
