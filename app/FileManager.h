#pragma once

#include <string>

// Opening a picture's folder in the desktop's file manager.

// The file URI of path (raw bytes), absolute: a relative path counts from
// workingFolder. "." segments and repeated "/" are dropped, ".." is kept (a
// link may lie before it), and every byte but the unreserved characters and
// "/" is percent-encoded, so that any name reaches the file manager as it is
// and "file:photos/…" (which xdg-open takes for a web address) cannot occur.
std::string FileUri(const std::string& path, const std::string& workingFolder);

// Asks the session's file manager (org.freedesktop.FileManager1 ShowItems,
// on the session bus) to show picture's folder with picture selected, and
// only when no such service answers runs xdg-open on folder, unless the
// desktop's default program for folders is this program itself. Both are
// absolute file URIs made by FileUri; nothing goes through a shell. Returns
// once the service has answered (within a few seconds) or xdg-open is
// started; the outcome is not reported.
void ShowPictureInFileManager(const std::string& folder, const std::string& picture);
