#include "PrintLayout.h"
#include "FakePrinter.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TPageMetrics Landscape(const TPageMetrics& m)
{
    return {m.PaperHeight,     m.PaperWidth,     m.OffsetY,     m.OffsetX,
            m.PrintableHeight, m.PrintableWidth, m.ResolutionY, m.ResolutionX};
}

}  // namespace

TEST(PreviewPage, Table)
{
    struct TCase {
        const char* Name;
        TPageMetrics Metrics;
        TPagePreview Expected;
    };
    const TCase cases[] = {
        {"A4 portrait at 600 dpi", A4At600(), {{0, 0, 113, 160}, {2, 2, 110, 158}, 43}},
        {"A4 landscape at 600 dpi", Landscape(A4At600()), {{0, 0, 160, 113}, {2, 2, 158, 110}, 43}},
        // A square printable area takes the landscape branch: width 160.
        {"square", {1000, 2000, 0, 0, 900, 900, 300, 300}, {{0, 0, 160, 320}, {0, 0, 150, 150}, 6}},
        // The orientation comes from the printable area, the scale from the page.
        {"portrait area on a wide sheet",
         {3200, 1600, 10, 20, 100, 200, 300, 300},
         {{0, 0, 320, 160}, {1, 2, 10, 20}, 10}},
        // Below 160 device pixels the scale would be 0: one device pixel per
        // preview pixel instead.
        {"page below 160 pixels", {100, 150, 5, 5, 90, 140, 72, 72}, {{0, 0, 106, 160}, {5, 5, 90, 140}, 1}},
        {"no page at all", {0, 0, 0, 0, 0, 0, 0, 0}, {{0, 0, 160, 0}, {0, 0, 0, 0}, 1}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PreviewPage(c.Metrics), c.Expected) << c.Name;
}

TEST(CoupledSide, Table)
{
    struct TCase {
        int PictureWidth, PictureHeight, Given;
        int Height;  // HeightFromWidth
        int Width;   // WidthFromHeight
    };
    const TCase cases[] = {
        {1600, 1200, 128, 97, 171},  // 96 + 1: the 1 is always added
        {1600, 1200, 97, 73, 130},   {1600, 1200, 201, 151, 269},
        {1000, 1000, 128, 129, 129},  // exact division still gains 1
        {1200, 1600, 128, 171, 97},  {1600, 1200, 0, 1, 1},
        {1600, 1200, 700, 526, 934}, {1600, 1200, -5, -2, -5},  // Trunc(-3.75) + 1, Trunc(-6.67) + 1
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(HeightFromWidth(c.PictureWidth, c.PictureHeight, c.Given), c.Height) << c.Given;
        EXPECT_EQ(WidthFromHeight(c.PictureWidth, c.PictureHeight, c.Given), c.Width) << c.Given;
    }
}

TEST(CoupledSide, HugeValuesSaturateInsteadOfOverflowing)
{
    EXPECT_EQ(HeightFromWidth(1, 60000, 2000000000), INT_MAX);
    EXPECT_EQ(HeightFromWidth(0, 1200, 128), INT_MAX);
}

TEST(PreviewPictureBox, Table)
{
    struct TCase {
        TPageMetrics Metrics;
        int Width, Height;
        TLayoutBox Expected;
    };
    const TCase cases[] = {
        {A4At600(), 128, 97, {21, 53, 70, 53}},
        {A4At600(), 130, 97, {21, 53, 71, 53}},
        // Larger than the paper: it reaches past it on the left and on top.
        {A4At600(), 500, 376, {-80, -23, 274, 206}},
        {Landscape(A4At600()), 128, 97, {45, 30, 70, 53}},
    };
    for (const TCase& c : cases) {
        const TPagePreview preview = PreviewPage(c.Metrics);
        EXPECT_EQ(PreviewPictureBox(c.Metrics, preview, c.Width, c.Height), c.Expected) << c.Width;
    }
}

TEST(FitModes, WorkedExample)
{
    EXPECT_EQ(FitWidth(A4At600()), 201);
    EXPECT_EQ(HeightFromWidth(1600, 1200, 201), 151);
    EXPECT_EQ(FitHeight(A4At600()), 288);
    EXPECT_FALSE(PaperFitsHeight(A4At600(), 1600, 1200));
    EXPECT_TRUE(PaperFitsHeight(A4At600(), 1200, 3000));
}

TEST(FitModes, EqualProportionsFitTheWidth)
{
    const TPageMetrics metrics{5000, 4000, 100, 100, 4800, 3600, 600, 600};
    EXPECT_FALSE(PaperFitsHeight(metrics, 1600, 1200));
}

TEST(FitModes, TenDevicePixelsComeOffBeforeTheConversion)
{
    // 610 device pixels at 600 dpi: (610 - 10) × 25.4 ÷ 600 is exactly 25.4.
    const TPageMetrics metrics{700, 1000, 0, 0, 610, 900, 600, 600};
    EXPECT_EQ(FitWidth(metrics), 25);
    EXPECT_EQ(FitWidth({0, 0, 0, 0, 610, 0, 0, 0}), INT_MAX);  // no resolution: the edit clamps it to 500
}

TEST(PrintRect, Table)
{
    struct TCase {
        TPageMetrics Metrics;
        int Width, Height;
        TPageRect Expected;
    };
    const TCase cases[] = {
        {A4At600(), 128, 97, {968, 2362, 3991, 4653}},
        {A4At600(), 5, 5, {2421, 3449, 2539, 3567}},
        // Wider than the printable area: it begins left of it.
        {A4At600(), 500, 376, {-3425, -932, 8385, 7948}},
        // The offset is added on top of the centring within the printable area.
        {{5100, 6600, 150, 75, 4800, 6450, 600, 600}, 128, 97, {1038, 2154, 4061, 4445}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PrintRect(c.Metrics, c.Width, c.Height), c.Expected) << c.Width;
    EXPECT_EQ(MillimetresToPixels(128, 600), 3023);
    EXPECT_EQ(MillimetresToPixels(97, 600), 2291);
}
