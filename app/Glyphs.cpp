#include "Glyphs.h"

#include "PexaroError.h"

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <array>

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

QPixmap Load(const QString& name)
{
    [[maybe_unused]] static const bool initialised = (InitArtResource(), true);
    const QString path = QStringLiteral(":/art/") + name;
    QPixmap pixmap(path);
    if (pixmap.isNull())
        throw EPexaroError("画像 " + path.toStdString() + " が見つかりません");
    return pixmap;
}

// One state of a button: its picture, the disabled look and the pressed look
// (shown for Active and Selected alike), from name.png, name-disabled.png and
// name-pressed.png.
void AddStates(QIcon& icon, const QString& name, QIcon::State state)
{
    const QString base = QStringLiteral("glyphs/") + name;
    icon.addPixmap(Load(base + QStringLiteral(".png")), QIcon::Normal, state);
    icon.addPixmap(Load(base + QStringLiteral("-disabled.png")), QIcon::Disabled, state);
    const QPixmap pressed = Load(base + QStringLiteral("-pressed.png"));
    icon.addPixmap(pressed, QIcon::Active, state);
    icon.addPixmap(pressed, QIcon::Selected, state);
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
    return QIcon(Load(QStringLiteral("pexaro-32.png")));
}

QPixmap MakeSearchPanelPicture()
{
    return Load(QStringLiteral("search-panel.png"));
}
