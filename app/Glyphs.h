#pragma once

class QIcon;
class QPixmap;
class QSize;

// The program's own pictures, read from the image files under app/art/ that
// art.qrc compiles into the program. Every function here needs the
// QGuiApplication to exist and runs on the UI thread; one whose file is
// missing from the resource throws EPexaroError.

// The glyphs of the control bar's buttons.
enum class TGlyph { Before, GoStop, After, End, Shell, Play, Dir2, Dir, Print };

// Returns the button's icon at GlyphSize(glyph): modes Normal, Disabled and
// pressed (Active and Selected, the picture one pixel down and right) for
// QIcon::Off; the toggles GoStop and Play carry the held-down picture in the
// same three modes for QIcon::On. Pixels are transparent or colours of the
// 16-colour VGA palette. Each picture is there at ratio 1 and, for screens of
// a higher device-pixel ratio, pixel-doubled at ratio 2 (name@2x.png).
QIcon MakeButtonIcon(TGlyph glyph);

// Returns the size of the glyph's pictures in pixels: 20 × 20, Print 16 × 16.
QSize GlyphSize(TGlyph glyph);

// Returns the 32 × 32 window icon (a framed picture in front of a slide, with
// a play badge), 16 VGA colours on transparency, also pixel-doubled at 64 × 64.
QIcon MakeWindowIcon();

// Returns the opaque 304 × 296 picture of the search panel: a folder of photos
// under a magnifier on a dark ground. The caption area (70, 34, 127 × 19) and
// the button area (98, 222, 75 × 25) are plain dark for what the panel draws
// over them. Above a device-pixel ratio of 1, the pixel-doubled picture at
// ratio 2 (the same logical size).
QPixmap MakeSearchPanelPicture();
