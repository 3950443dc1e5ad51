#include "Glyphs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSet>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

constexpr std::array<QRgb, 16> VgaPalette{0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080,
                                          0xff008080, 0xffc0c0c0, 0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00,
                                          0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};

constexpr std::array AllGlyphs{TGlyph::Before, TGlyph::GoStop, TGlyph::After, TGlyph::End,  TGlyph::Shell,
                               TGlyph::Play,   TGlyph::Dir2,   TGlyph::Dir,   TGlyph::Print};

bool IsToggle(TGlyph glyph)
{
    return glyph == TGlyph::GoStop || glyph == TGlyph::Play;
}

struct TState {
    QIcon::Mode Mode;
    QIcon::State State;
    const char* Name;
};

constexpr std::array OffStates{
    TState{QIcon::Normal, QIcon::Off, "normal"}, TState{QIcon::Disabled, QIcon::Off, "disabled"},
    TState{QIcon::Active, QIcon::Off, "pressed (active)"}, TState{QIcon::Selected, QIcon::Off, "pressed (selected)"}};
constexpr std::array OnStates{TState{QIcon::Normal, QIcon::On, "held down"},
                              TState{QIcon::Disabled, QIcon::On, "held down, disabled"},
                              TState{QIcon::Active, QIcon::On, "held down, pressed (active)"},
                              TState{QIcon::Selected, QIcon::On, "held down, pressed (selected)"}};

std::vector<TState> StatesOf(TGlyph glyph)
{
    std::vector<TState> states(OffStates.begin(), OffStates.end());
    if (IsToggle(glyph))
        states.insert(states.end(), OnStates.begin(), OnStates.end());
    return states;
}

// The picture the icon itself holds for the state; empty when the icon would
// have to make one up.
QImage Picture(const QIcon& icon, QSize size, const TState& state)
{
    if (!icon.availableSizes(state.Mode, state.State).contains(size))
        return {};
    return icon.pixmap(size, state.Mode, state.State).toImage().convertToFormat(QImage::Format_ARGB32);
}

int OpaqueCount(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) != 0;
    return count;
}

QSet<QRgb> ColoursOf(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                colours.insert(image.pixel(x, y));
    return colours;
}

// Every pixel is fully transparent or an opaque palette colour.
void ExpectPaletteOnly(const QImage& image, const std::string& what)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            ASSERT_NE(std::find(VgaPalette.begin(), VgaPalette.end(), pixel), VgaPalette.end())
                << what << ": pixel " << x << "," << y << " is #" << std::hex << pixel;
        }
    }
}

const char* NameOf(TGlyph glyph)
{
    constexpr std::array Names{"Before", "GoStop", "After", "End", "Shell", "Play", "Dir2", "Dir", "Print"};
    return Names[static_cast<size_t>(glyph)];
}

TEST(Glyphs, SizesAreTwentyButPrintSixteen)
{
    for (const TGlyph glyph : AllGlyphs) {
        const int side = glyph == TGlyph::Print ? 16 : 20;
        EXPECT_EQ(GlyphSize(glyph), QSize(side, side)) << NameOf(glyph);
    }
}

TEST(Glyphs, EveryStateHasItsOwnPaletteOnlyPicture)
{
    for (const TGlyph glyph : AllGlyphs) {
        const QIcon icon = MakeButtonIcon(glyph);
        const QSize size = GlyphSize(glyph);
        for (const TState& state : StatesOf(glyph)) {
            const std::string what = std::string(NameOf(glyph)) + " " + state.Name;
            const QImage picture = Picture(icon, size, state);
            ASSERT_FALSE(picture.isNull()) << what << " is missing";
            EXPECT_EQ(picture.size(), size) << what;
            EXPECT_GE(OpaqueCount(picture), size.width() * size.height() / 8) << what << " is nearly blank";
            EXPECT_GE(ColoursOf(picture).size(), 2) << what << " is a flat blot";
            ExpectPaletteOnly(picture, what);
        }
    }
}

TEST(Glyphs, DisabledIsTheSameShapeInGrayAndSilver)
{
    const QSet<QRgb> grays{0xff808080, 0xffc0c0c0};
    for (const TGlyph glyph : AllGlyphs) {
        const QIcon icon = MakeButtonIcon(glyph);
        for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
            if (state == QIcon::On && !IsToggle(glyph))
                continue;
            const QImage normal = Picture(icon, GlyphSize(glyph), {QIcon::Normal, state, ""});
            const QImage disabled = Picture(icon, GlyphSize(glyph), {QIcon::Disabled, state, ""});
            ASSERT_FALSE(disabled.isNull()) << NameOf(glyph);
            EXPECT_TRUE(grays.contains(ColoursOf(disabled))) << NameOf(glyph);
            for (int y = 0; y < normal.height(); ++y)
                for (int x = 0; x < normal.width(); ++x)
                    ASSERT_EQ(qAlpha(normal.pixel(x, y)) != 0, qAlpha(disabled.pixel(x, y)) != 0)
                        << NameOf(glyph) << " at " << x << "," << y;
        }
    }
}

// A sunken button shows its picture one pixel down and right; the picture must
// leave its last row and column free, or pressing would cut it off.
TEST(Glyphs, PressedIsTheWholePictureMovedDownRight)
{
    for (const TGlyph glyph : AllGlyphs) {
        const QIcon icon = MakeButtonIcon(glyph);
        for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
            if (state == QIcon::On && !IsToggle(glyph))
                continue;
            const QImage normal = Picture(icon, GlyphSize(glyph), {QIcon::Normal, state, ""});
            for (const QIcon::Mode mode : {QIcon::Active, QIcon::Selected}) {
                const QImage pressed = Picture(icon, GlyphSize(glyph), {mode, state, ""});
                ASSERT_FALSE(pressed.isNull()) << NameOf(glyph);
                EXPECT_EQ(OpaqueCount(pressed), OpaqueCount(normal)) << NameOf(glyph) << " loses pixels";
                for (int y = 0; y + 1 < normal.height(); ++y)
                    for (int x = 0; x + 1 < normal.width(); ++x)
                        ASSERT_EQ(pressed.pixel(x + 1, y + 1), normal.pixel(x, y))
                            << NameOf(glyph) << " at " << x << "," << y;
            }
        }
    }
}

TEST(Glyphs, TogglesShowFourDifferentStates)
{
    for (const TGlyph glyph : {TGlyph::GoStop, TGlyph::Play}) {
        const QIcon icon = MakeButtonIcon(glyph);
        const std::array states{
            TState{QIcon::Normal, QIcon::Off, "normal"}, TState{QIcon::Disabled, QIcon::Off, "disabled"},
            TState{QIcon::Active, QIcon::Off, "pressed"}, TState{QIcon::Normal, QIcon::On, "held down"}};
        std::vector<QImage> pictures;
        for (const TState& state : states)
            pictures.push_back(Picture(icon, GlyphSize(glyph), state));
        for (size_t i = 0; i < pictures.size(); ++i)
            for (size_t j = i + 1; j < pictures.size(); ++j)
                EXPECT_NE(pictures[i], pictures[j])
                    << NameOf(glyph) << ": " << states[i].Name << " looks like " << states[j].Name;
    }
}

TEST(Glyphs, EveryButtonLooksDifferent)
{
    std::vector<QImage> pictures;
    for (const TGlyph glyph : AllGlyphs)
        pictures.push_back(Picture(MakeButtonIcon(glyph), GlyphSize(glyph), OffStates[0]));
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i], pictures[j]) << NameOf(AllGlyphs[i]) << " looks like " << NameOf(AllGlyphs[j]);
}

TEST(WindowIcon, IsThirtyTwoSquareInPaletteColours)
{
    const QIcon icon = MakeWindowIcon();
    ASSERT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    const QImage picture = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(picture.size(), QSize(32, 32));
    EXPECT_GE(OpaqueCount(picture), 32 * 32 / 2);
    EXPECT_GE(ColoursOf(picture).size(), 4);
    ExpectPaletteOnly(picture, "window icon");
}

int Luma(QRgb pixel)
{
    return qGray(pixel);
}

// The panel writes its yellow caption on the picture and puts its button on
// it; around both the picture must stay dark and plain.
TEST(SearchPanelPicture, IsOpaqueWithDarkPlainCaptionAndButtonAreas)
{
    const QPixmap pixmap = MakeSearchPanelPicture();
    EXPECT_EQ(pixmap.size(), QSize(304, 296));
    EXPECT_FALSE(pixmap.hasAlphaChannel());
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);

    const std::array calmAreas{QRect(70, 34, 127, 19), QRect(98, 222, 75, 25)};
    for (const QRect& area : calmAreas) {
        const QRect around = area.adjusted(-4, -4, 4, 4);
        int darkest = 255;
        int brightest = 0;
        for (int y = around.top(); y <= around.bottom(); ++y) {
            for (int x = around.left(); x <= around.right(); ++x) {
                darkest = std::min(darkest, Luma(image.pixel(x, y)));
                brightest = std::max(brightest, Luma(image.pixel(x, y)));
            }
        }
        EXPECT_LT(brightest, 64) << "area at " << area.x() << "," << area.y() << " is not dark";
        EXPECT_LT(brightest - darkest, 24) << "area at " << area.x() << "," << area.y() << " is busy";
    }

    int bright = 0;
    for (int y = 60; y < 215; ++y)
        for (int x = 0; x < image.width(); ++x)
            bright += Luma(image.pixel(x, y)) > 128;
    EXPECT_GT(bright, 304 * 155 / 10) << "the picture between caption and button is nearly empty";
}

// For a screen of ratio 2 every state has its own picture of twice the size,
// the 1x picture with each pixel doubled, never smoothed.
TEST(Glyphs, EveryStateHasItsPixelDoubledPictureAtRatioTwo)
{
    for (const TGlyph glyph : AllGlyphs) {
        const QIcon icon = MakeButtonIcon(glyph);
        const QSize size = GlyphSize(glyph);
        for (const TState& state : StatesOf(glyph)) {
            const std::string what = std::string(NameOf(glyph)) + " " + state.Name;
            ASSERT_TRUE(icon.availableSizes(state.Mode, state.State).contains(size * 2)) << what;
            const QPixmap pixmap = icon.pixmap(size, 2.0, state.Mode, state.State);
            EXPECT_EQ(pixmap.devicePixelRatio(), 2.0) << what;
            const QImage doubled = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage single = Picture(icon, size, state);
            ASSERT_EQ(doubled.size(), size * 2) << what;
            for (int y = 0; y < doubled.height(); ++y)
                for (int x = 0; x < doubled.width(); ++x)
                    ASSERT_EQ(doubled.pixel(x, y), single.pixel(x / 2, y / 2)) << what << " at " << x << "," << y;
        }
    }
}

// Pixmaps and the window need the application object, but listing the tests
// must work without a display, so it is made only when the tests run.
class TGuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_glyphs";
        static char* argv[] = {name, nullptr};
        FApplication = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { FApplication.reset(); }

private:
    std::unique_ptr<QApplication> FApplication;
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);
    return RUN_ALL_TESTS();
}
