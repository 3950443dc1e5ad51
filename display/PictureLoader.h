#pragma once

#include "BitmapLoader.h"
#include "HeifLoader.h"
#include "JpegLoader.h"
#include "PictureRead.h"
#include "PngLoader.h"
#include "TiffLoader.h"
#include "WebpLoader.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QImage;

// The loader table: one row for each kind of picture the show reads, told by
// the extension of its shown path. The show step, the decode-ahead worker,
// the preview and the print dialog all find their loader here; a new kind is
// one row (and its name in TPictureKind), its loader in a file of its own
// (PictureRead.h says what a loader shares). The kinds' own loaders are
// offered through this header too.

// The kind of a picture by its extension: the part of the file name from its
// last dot on, compared exactly (case-sensitively) with each row's: ".jpg"
// and ".bmp"; with allFormats (FORMATS=ALL) also ".jpeg", ".jpe", ".png",
// ".webp", ".heic", ".heif", ".avif", ".tif" and ".tiff", the extensions the
// search then lists. The shown paths' names are lower-cased, so this is the
// search's case-insensitive test.
enum class TPictureKind { Jpeg, Bitmap, Png, Webp, Heif, Tiff, Other };
TPictureKind PictureKindOf(const std::string& path, bool allFormats = false);

// How the pictures of one kind are read.
struct TPictureLoader {
    TPictureKind Kind;
    // The extension that names the kind, with its dot.
    std::string_view Extension;
    // Whether its files carry EXIF camera data: the EXIF line and the
    // orientation tag are read from them, and the line of a kind without is
    // cleared once the step has handed control back.
    bool CameraData;
    // The header check, the first half of a show step: guarded, it raises
    // nothing (but std::bad_alloc) and says whether the picture is readable.
    std::unique_ptr<TPictureRead> (*CheckHeader)(const std::string& shownPath, const std::string& diskPath);
    // The decode: the whole picture at full size, unguarded throughout; with
    // orientation on, a kind with camera data comes the right way up: HEIF
    // through its own transformations, the others as the orientation tag of
    // the file they decode says.
    QImage (*Decode)(const std::string& shownPath, const std::string& diskPath, bool orientation);
    // The preview decode: the small picture of the next entry, in buffer when
    // the kind can use one; nothing when its guarded header check fails.
    // identity, when given, receives the opened file's identity (empty when
    // it could not be opened), also when the decode then fails.
    std::optional<QImage> (*DecodePreview)(const std::string& shownPath, const std::string& diskPath,
                                           TPixelBuffer* buffer, std::optional<TFileIdentity>* identity, bool upright);
    // The EXIF orientation value (1..8) the caller turns a decoded picture by
    // when orientation is on; 1 for a kind that turns itself. Raises nothing.
    int (*Orientation)(const std::string& diskPath);
    // Whether its show step decodes in bands and asks between them whether
    // to go on (a JPEG). The others decode whole in their library, which can
    // neither stop part-way nor tell how far it has come.
    bool Banded;
};

// The row of kind; nullptr for Other, which no loader reads.
const TPictureLoader* PictureLoaderOf(TPictureKind kind);
// The row of the kind path's extension names (allFormats as PictureKindOf
// takes it); nullptr when there is none.
const TPictureLoader* PictureLoaderOf(const std::string& path, bool allFormats = false);

// Loads a picture at full size through its row's decode, unguarded
// throughout: a JPEG that cannot be opened throws EFOpenError, one whose
// header is invalid EJpegError. The kind comes from the shown path; a name of
// no kind is read as a bitmap, whose checks refuse it. With orientation on,
// a kind with camera data comes the right way up, its tag read from the file
// decoded. allFormats as PictureKindOf takes it. For whole-picture uses
// outside the show, such as printing.
QImage LoadPicture(const std::string& shownPath, const std::string& diskPath, bool orientation = false,
                   bool allFormats = false);

// The row's orientation value of the picture (1 for a name of no kind, or a
// kind without camera data); allFormats as PictureKindOf takes it.
int PictureOrientation(const std::string& shownPath, const std::string& diskPath, bool allFormats = false);

// The small picture of the next entry through its row's preview decode, the
// kind from the shown path: a JPEG decoded at 1/8 scale, a bitmap at full
// size. Returns nothing when the JPEG's guarded header read fails or the
// extension is neither ".jpg" nor ".bmp"; throws what Decode and
// LoadBitmapPicture throw. identity as for LoadBitmapPicture.
std::optional<QImage> LoadPreviewPicture(const std::string& shownPath, const std::string& diskPath,
                                         TPixelBuffer* buffer = nullptr,
                                         std::optional<TFileIdentity>* identity = nullptr, bool upright = false,
                                         bool allFormats = false);
