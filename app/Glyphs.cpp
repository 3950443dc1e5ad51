#include "Glyphs.h"

#include "PexaroError.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <array>
#include <initializer_list>

// The art lives in a static library, whose resource object the linker keeps
// only when something names it; Q_INIT_RESOURCE does, and must stand outside
// any namespace.
static void InitArtResource()
{
    Q_INIT_RESOURCE(art);
}

namespace {

constexpr int kGlyphSide = 20;
constexpr int kPrintSide = 16;

// The file names of the glyphs under :/art/glyphs/, in the order of TGlyph.
constexpr std::array<const char*, 9> kGlyphNames{"before", "gostop", "after", "end",  "shell",
                                                 "play",   "dir2",   "dir",   "print"};

// name.png, or with ratio 2 its pixel-doubled name@2x.png, which then
// covers the same logical size.
QPixmap Load(const QString& name, int ratio = 1)
{
    [[maybe_unused]] static const bool initialised = (InitArtResource(), true);
    QString path = QStringLiteral(":/art/") + name + QStringLiteral(".png");
    if (ratio == 2)
        path.insert(path.size() - 4, QStringLiteral("@2x"));
    QPixmap pixmap(path);
    if (pixmap.isNull())
        throw EPexaroError("画像 " + path.toStdString() + " が見つかりません");
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// The picture at both ratios, so that a screen of ratio 2 or more takes the
// doubled one and never a 1x picture enlarged; loaded once for every mode.
void AddBoth(QIcon& icon, const QString& name, std::initializer_list<QIcon::Mode> modes, QIcon::State state)
{
    const QPixmap single = Load(name);
    const QPixmap doubled = Load(name, 2);
    for (const QIcon::Mode mode : modes) {
        icon.addPixmap(single, mode, state);
        icon.addPixmap(doubled, mode, state);
    }
}

// One state of a button: its picture, the disabled look and the pressed look
// (shown for Active and Selected alike), from name.png, name-disabled.png and
// name-pressed.png and their @2x pictures.
void AddStates(QIcon& icon, const QString& name, QIcon::State state)
{
    const QString base = QStringLiteral("glyphs/") + name;
    AddBoth(icon, base, {QIcon::Normal}, state);
    AddBoth(icon, base + QStringLiteral("-disabled"), {QIcon::Disabled}, state);
    AddBoth(icon, base + QStringLiteral("-pressed"), {QIcon::Active, QIcon::Selected}, state);
}

}  // namespace

QSize GlyphSize(TGlyph glyph)
{
    const int side = glyph == TGlyph::Print ? kPrintSide : kGlyphSide;
    return QSize(side, side);
}

QIcon MakeButtonIcon(TGlyph glyph)
{
    const QString name = QString::fromLatin1(kGlyphNames[static_cast<size_t>(glyph)]);
    QIcon icon;
    AddStates(icon, name, QIcon::Off);
    if (glyph == TGlyph::GoStop || glyph == TGlyph::Play)
        AddStates(icon, name + QStringLiteral("-down"), QIcon::On);
    return icon;
}

QIcon MakeWindowIcon()
{
    QIcon icon;
    AddBoth(icon, QStringLiteral("pexaro-32"), {QIcon::Normal}, QIcon::Off);
    return icon;
}

QPixmap MakeSearchPanelPicture()
{
    // Above ratio 1 the doubled picture: Qt reduces it to a fractional
    // ratio's size rather than enlarging the 1x one.
    return Load(QStringLiteral("search-panel"), qGuiApp->devicePixelRatio() > 1.0 ? 2 : 1);
}
