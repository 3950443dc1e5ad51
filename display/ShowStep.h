#pragma once

#include "FileIdentity.h"
#include "Fitting.h"
#include "PictureLoader.h"

#include <QImage>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Loading the picture of one show step, and playing out what the load gave.
// The same loaders serve the step on the user-interface thread and the
// decode-ahead worker, so that a picture decoded ahead is the picture the
// step would have loaded; each picture is read by the row of its kind in the
// loader table (PictureLoader.h). The loaders touch no widget and run on any
// thread; the play-out runs on the thread of the step.

// What loading the picture of one show step gave, step by step, kept so that
// the step can be played out later exactly as if it were loaded then: the
// guarded header read, the EXIF line or its error, the picture fitted into a
// bitmap of the picture area's size or the error of its decoding.
struct TShowPicture {
    std::string DiskPath;
    // The kind the shown path's extension chose, and with it the loader.
    TPictureKind Kind = TPictureKind::Other;
    // The file as it was opened; empty when it could not be opened (or the
    // kind of picture opens no file).
    std::optional<TFileIdentity> Identity;
    // The loader's guarded header check passed (always for a bitmap).
    bool HeaderRead = false;
    // A kind with camera data whose header was read: the EXIF line, or the
    // reader's error.
    std::string ExifLine;
    std::exception_ptr ExifError;
    // The picture area's size: black, with the picture fitted when it was
    // decoded; black also when it failed. Empty when the picture was fitted
    // into a bitmap of the caller's (TShowPictureLoad::Compose).
    QImage Composed;
    // The unguarded load's error (decoder or bitmap reader).
    std::exception_ptr PictureError;
};

// The preview of the picture after it, loaded as the step loads it.
struct TShowPreview {
    std::string DiskPath;
    std::optional<TFileIdentity> Identity;  // as for TShowPicture
    std::optional<QImage> Picture;          // LoadPreviewPicture's result
    // The preview could not be made: its guarded header read failed, its
    // kind has no loader, or its decode failed (too large, damaged, not
    // readable). Its box is then left empty; the picture's error is raised
    // at its own step, not at the step before.
    bool Failed = false;
    // How the preview is to be turned upright (1: as stored).
    int Orientation = 1;
};

// One show step's picture loaded in its two halves, so that the step can put
// its EXIF line up between them, before the decode, as the show does. Errors
// are kept in Picture(), never thrown. Owns the open file until it goes.
class TShowPictureLoad {
public:
    // The first half: the loader's header check (for a JPEG the guarded
    // header read) and, for a kind with camera data, the EXIF line from the
    // same open file (its reader's error kept); a bitmap is read in the second
    // half, and an unknown extension reads nothing, as a JPEG whose header
    // failed. allFormats (FORMATS=ALL): the kinds beyond ".jpg" and ".bmp"
    // are read too, and a JPEG's EXIF segment is also found after other
    // application segments.
    TShowPictureLoad(const std::string& shownPath, const std::string& diskPath, bool orientation = false,
                     bool allFormats = false);
    ~TShowPictureLoad();
    TShowPictureLoad(const TShowPictureLoad&) = delete;
    TShowPictureLoad& operator=(const TShowPictureLoad&) = delete;

    // The second half, once: decodes the picture and fits it with sizeMode
    // into composed, a black bitmap of the picture area's size. A picture that
    // fails leaves composed black; nothing is decoded after a failed header
    // read or an EXIF error. Returns false when cancelled returned true
    // (composed then partly drawn).
    bool Compose(QImage& composed, int sizeMode, const std::function<bool()>& cancelled = {});

    // What the halves done so far gave.
    TShowPicture& Picture() { return FPicture; }

private:
    bool FOrientation;
    TShowPicture FPicture;
    std::unique_ptr<TPictureRead> FRead;  // nothing for a kind without a loader
};

// Loads the picture at shownPath/diskPath as a show step does and fits it
// into composed, which is made width × height (reused when it already is and
// not shared) and filled black first. Errors are kept in the result, never
// thrown; an unknown extension gives a black picture with no header read.
// Returns nothing when cancelled returned true. Any thread; touches no widget.
std::optional<TShowPicture> LoadShowPicture(const std::string& shownPath, const std::string& diskPath, int width,
                                            int height, int sizeMode, QImage composed,
                                            const std::function<bool()>& cancelled = {}, bool orientation = false,
                                            bool allFormats = false);

// Loads the preview at shownPath/diskPath as a show step does; an error
// sets the failed flag and is not raised.
// With orientation on, the orientation of a kind with camera data is read
// too (its row's), and a kind that turns itself is decoded upright. buffer, when
// given, holds the decoded pixels (valid until its next use); without one
// the preview owns them and may leave the thread.
// allFormats as TShowPictureLoad takes it.
TShowPreview LoadShowPreview(const std::string& shownPath, const std::string& diskPath, bool orientation = false,
                             TPixelBuffer* buffer = nullptr, bool allFormats = false);

// Whether the file at diskPath is now the very file identity was taken from;
// false when there was none.
bool StillTheSameFile(const std::optional<TFileIdentity>& identity, const std::string& diskPath);

// Where a show step puts its EXIF line: set now and repainted at once, or,
// for a kind without camera data (a bitmap), cleared only once the step has
// handed control back.
class TExifLineOutput {
public:
    virtual ~TExifLineOutput() = default;
    virtual void SetExifLineNow(const std::string& line) = 0;
    virtual void ClearExifLineLater() = 0;
};

// Plays out the first half of a loaded picture: a kind with camera data (a
// JPEG) whose header failed, or an unknown kind, empties the EXIF line; one
// whose header was read raises the EXIF reader's error, or sets its line. A
// kind without camera data (a bitmap) does nothing yet. Throws the kept error.
void PlayOutHeader(const TShowPicture& picture, TExifLineOutput& lines);

// Plays out the second half: raises the decoder's or bitmap reader's error;
// then a kind without camera data clears the EXIF line later. Throws the kept
// error.
void PlayOutPicture(const TShowPicture& picture, TExifLineOutput& lines);

// Draws the preview upright into its Wp × Hp box at (left, top) over what
// offscreen holds; a preview that failed, or none loaded, draws nothing.
void PlayOutPreview(const TShowPreview& preview, QImage& offscreen, int Wp, int Hp, int left = kPreviewLeft,
                    int top = kPreviewTop);
