// The main window on a screen of device-pixel ratio 2 or 1.5 (the offscreen
// platform under QT_SCALE_FACTOR): laid out as at ratio 1 on a screen of the
// logical size, its picture bitmaps at the device's pixels, and at ratio 2 the
// bar's glyphs the 1x ones with each pixel doubled.

#include "Controls.h"
#include "Desktop.h"
#include "Glyphs.h"
#include "RecordingDesktop.h"
#include "TempFolder.h"
#include "U_Form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class ScaledLook : public ::testing::Test {
protected:
    void SetUp() override
    {
        Ratio = qGuiApp->devicePixelRatio();
        ASSERT_GT(Ratio, 1.0) << "run with QT_SCALE_FACTOR above 1";
        TFormOptions options;
        options.Arguments = {FRoot.Text()};
        options.ProgramFolder = FProgramFolder.Text();
        options.ScreenSize = QSize(1000, 750);
        FForm = std::make_unique<TF_Form>(FDesktop, options);
    }

    int Device(int logical) const { return static_cast<int>(std::lround(logical * Ratio)); }

    double Ratio = 1.0;
    TTempFolder FRoot;
    TTempFolder FProgramFolder;
    TRecordingDesktop FDesktop;
    std::unique_ptr<TF_Form> FForm;
};

QImage Doubled(const QImage& picture)
{
    QImage doubled(picture.width() * 2, picture.height() * 2, QImage::Format_ARGB32);
    for (int y = 0; y < doubled.height(); ++y)
        for (int x = 0; x < doubled.width(); ++x)
            doubled.setPixel(x, y, picture.pixel(x / 2, y / 2));
    return doubled;
}

// The pixels of the two pictures that differ within area, and where the first is.
int Differences(const QImage& actual, const QImage& expected, const QRect& area, QPoint& first)
{
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y) && differing++ == 0)
                first = QPoint(x, y);
    return differing;
}

TEST_F(ScaledLook, TheWindowKeepsItsLogicalLayoutAndThePicturesHaveTheDevicesPixels)
{
    EXPECT_EQ(FForm->size(), QSize(1000, 750));
    EXPECT_EQ(FForm->Image1->geometry(), QRect(0, 0, 1000, 750));
    EXPECT_EQ(FForm->Panel2->geometry(), QRect(48, 0, 553, 25));
    EXPECT_EQ(FForm->Panel1->size(), QSize(316, 308));
    const QSize device(Device(1000), Device(750));
    EXPECT_EQ(FForm->Image1->Bitmap().size(), device);
    EXPECT_EQ(FForm->Image1->Bitmap().devicePixelRatio(), Ratio);
    EXPECT_EQ(FForm->Offscreen().size(), device);
    EXPECT_EQ(FForm->PreviewWidth(), device.width() / 15);
    EXPECT_EQ(FForm->PreviewHeight(), device.height() / 15);
    // The bar drawn for the screen has the device's pixels: r times its 1x width.
    const QPixmap bar = FForm->Panel2->grab();
    EXPECT_EQ(bar.width(), Device(553));
    EXPECT_EQ(bar.devicePixelRatio(), Ratio);
}

// The states of the reference picture's rows (its rows are the whole 1x bar
// with every button in one state; held down applies to the toggles only).
struct TBarState {
    const char* Name;
    bool Enabled;
    bool HeldDown;
    bool Pressed;
};

constexpr TBarState BarStates[] = {
    {"normal", true, false, false},
    {"pointer over", true, false, false},
    {"pressed", true, false, true},
    {"held down", true, true, false},
    {"held down, pointer over", true, true, false},
    {"held down, pressed", true, true, true},
    {"disabled", false, false, false},
    {"held down, disabled", false, true, false},
};

TEST_F(ScaledLook, TheBarsGlyphsAreThe1xGlyphsWithEachPixelDoubled)
{
    if (Ratio != 2.0)
        GTEST_SKIP() << "the doubled glyphs are shown at ratio 2";
    const QImage reference =
        QImage(QStringLiteral(PEXARO_GLYPHS_REFERENCE_DIR "/control-bar.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(reference.isNull());
    const int rowHeight = FForm->Panel2->height();
    const std::vector<QToolButton*> buttons{FForm->B_Before, FForm->B_GoStop, FForm->B_After,
                                            FForm->B_End,    FForm->B_SHELL,  FForm->B_play,
                                            FForm->B_Dir2,   FForm->B_Dir,    FForm->B_Print};
    for (std::size_t row = 0; row < std::size(BarStates); ++row) {
        const TBarState& state = BarStates[row];
        // The other rows add the style's hover or sunken frame, which it
        // draws at the device's own resolution and is not art; their glyphs'
        // doubled pictures are checked in the icon itself (test_glyphs).
        if (state.Pressed || state.HeldDown || std::string(state.Name).find("pointer") != std::string::npos)
            continue;
        for (QToolButton* button : buttons) {
            button->setEnabled(state.Enabled);
            if (button->isCheckable())
                button->setChecked(state.HeldDown);
            button->setDown(state.Pressed);
        }
        const QImage expected = Doubled(reference.copy(0, int(row) * rowHeight, reference.width(), rowHeight));
        const QImage actual = FForm->Panel2->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(actual.size(), expected.size());
        for (QToolButton* button : buttons) {
            const QRect g = button->geometry();
            QPoint first;
            EXPECT_EQ(Differences(actual, expected, QRect(g.x() * 2, g.y() * 2, g.width() * 2, g.height() * 2), first),
                      0)
                << button->objectName().toStdString() << ", " << state.Name << ": first at " << first.x() << ","
                << first.y();
        }
    }
}

TEST_F(ScaledLook, TheSearchPanelAndTheWindowIconTakeTheirDoubledPictures)
{
    const QPixmap panel = FForm->Image2->pixmap();
    EXPECT_EQ(panel.devicePixelRatio(), 2.0);
    EXPECT_EQ(panel.size(), QSize(608, 592));
    const QImage icon = FForm->windowIcon().pixmap(QSize(32, 32), 2.0).toImage();
    EXPECT_EQ(icon.size(), QSize(64, 64));
    const QImage oneX = FForm->windowIcon().pixmap(QSize(32, 32), 1.0).toImage();
    EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32), Doubled(oneX.convertToFormat(QImage::Format_ARGB32)));
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does to register each one) needs no screen.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // --scale=R: the ratio the screen is scaled to, for this run alone.
    for (int i = 1; i < argc; ++i)
        if (const std::string argument = argv[i]; argument.rfind("--scale=", 0) == 0)
            qputenv("QT_SCALE_FACTOR", QByteArray::fromStdString(argument.substr(8)));
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
