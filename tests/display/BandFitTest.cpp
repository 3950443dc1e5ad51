// Fitting a picture that arrives a band of rows at a time gives exactly the
// pixels of fitting the whole decoded picture, for every placement and every
// kind of JPEG the show meets.

#include "Fitting.h"
#include "Geometry.h"
#include "PictureLoader.h"
#include "PicturePreparer.h"

#include "Fixtures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace {

QImage Area(int width, int height)
{
    QImage area(width, height, QImage::Format_RGB32);
    area.fill(0xFF123456u);
    return area;
}

QImage Picture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x * 7 + y * 3) & 0xFF));
    return picture;
}

// Feeds picture to draw in bands of the given heights, cycling through them.
void FeedInBands(TBandDraw& draw, const QImage& picture, const std::vector<int>& heights)
{
    std::vector<const unsigned char*> rows;
    std::size_t next = 0;
    for (int first = 0; first < picture.height();) {
        const int count = std::min(heights[next++ % heights.size()], picture.height() - first);
        rows.clear();
        for (int i = 0; i < count; ++i)
            rows.push_back(picture.constScanLine(first + i));
        draw.DrawRows(first, count, rows.data());
        first += count;
    }
}

TEST(BandFit, BandsGiveThePixelsOfTheWholePicture)
{
    struct TCase {
        int W, H, Pw, Ph, SizeMode;
    };
    const TCase cases[] = {
        {200, 150, 400, 300, 0},  // reduced, same ratio
        {200, 150, 900, 200, 0},  // wide: black above and below
        {200, 150, 100, 700, 0},  // tall
        {200, 150, 37, 23, 0},    // enlarged, rows repeated
        {200, 150, 37, 23, 1},    // placed unscaled in the centre
        {200, 150, 200, 40, 1},   // as wide as the area: scaled even with SIZE 1
        {7, 5, 3000, 2000, 0},    // a tiny area
    };
    for (const TCase& c : cases) {
        for (const std::vector<int>& heights : {std::vector<int>{16}, std::vector<int>{1, 3, 8, 2}}) {
            SCOPED_TRACE(testing::Message() << c.Pw << "x" << c.Ph << " into " << c.W << "x" << c.H << " size mode "
                                            << c.SizeMode << ", bands of " << heights.size());
            const QImage picture = Picture(c.Pw, c.Ph);
            QImage whole = Area(c.W, c.H);
            ComposePicture(whole, picture, c.SizeMode);
            QImage banded = Area(c.W, c.H);
            TBandDraw draw = FitInBands(banded, c.Pw, c.Ph, c.SizeMode);
            FeedInBands(draw, picture, heights);
            EXPECT_TRUE(banded == whole);
        }
    }
}

TEST(BandFit, DecodingInBandsGivesThePixelsOfTheWholeDecode)
{
    TTempFolder folder;
    TJpegOptions progressive;
    progressive.Progressive = true;
    TJpegOptions gray;
    gray.Grayscale = true;
    TJpegOptions restarts;
    restarts.RestartRows = 1;
    WriteJpeg(folder.File("baseline.jpg"), 1203, 802, PhotoPattern(1203, 802, 1));
    WriteJpeg(folder.File("progressive.jpg"), 640, 1000, PhotoPattern(640, 1000, 2), progressive);
    WriteJpeg(folder.File("gray.jpg"), 333, 251, PhotoPattern(333, 251, 3), gray);
    WriteJpeg(folder.File("restarts.jpg"), 500, 300, PhotoPattern(500, 300, 4), restarts);
    WriteBytes(folder.File("cmyk.jpg"), CmykJpegBytes(300, 200, PhotoPattern(300, 200, 5), TCmykStyle::AdobeInverted));
    WriteBytes(folder.File("cut.jpg"), TruncatedJpeg(JpegBytes(800, 600, PhotoPattern(800, 600, 6)), 0.4));
    for (const char* name : {"baseline.jpg", "progressive.jpg", "gray.jpg", "restarts.jpg", "cmyk.jpg", "cut.jpg"}) {
        for (int sizeMode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << name << " size mode " << sizeMode);
            TJpegPicture whole;
            ASSERT_TRUE(whole.ReadHeader(folder.File(name)));
            QImage expected = Area(1000, 750);
            ComposePicture(expected, whole.Decode(1), sizeMode);

            TJpegPicture banded;
            ASSERT_TRUE(banded.ReadHeader(folder.File(name)));
            QImage composed = Area(1000, 750);
            EXPECT_TRUE(ComposeJpegPicture(composed, banded, sizeMode));
            EXPECT_TRUE(composed == expected);
        }
    }
}

TEST(BandFit, RowsTheFitLeavesOutAreSkippedWithThePixelsOfTheWholeDecode)
{
    TTempFolder folder;
    struct TFile {
        const char* Name;
        int Width, Height;
        bool Progressive, FullChroma, Restarts;
    };
    // Reductions by odd and even factors leave rows out inside and across
    // whole rows of blocks; the enlarged and placed ones leave none out.
    const TFile files[] = {
        {"baseline-420.jpg", 2403, 1601, false, false, false},   {"baseline-444.jpg", 1999, 3001, false, true, false},
        {"progressive-420.jpg", 2000, 1500, true, false, false}, {"progressive-444.jpg", 777, 2500, true, true, false},
        {"restarts.jpg", 1600, 1203, false, false, true},        {"small.jpg", 120, 70, false, false, false},
    };
    for (const TFile& f : files) {
        TJpegOptions options;
        options.Progressive = f.Progressive;
        options.FullChroma = f.FullChroma;
        options.RestartRows = f.Restarts ? 1 : 0;
        WriteJpeg(folder.File(f.Name), f.Width, f.Height, PhotoPattern(f.Width, f.Height, f.Width), options);
    }
    WriteBytes(folder.File("cut.jpg"), TruncatedJpeg(JpegBytes(2000, 1400, PhotoPattern(2000, 1400, 9)), 0.5));
    const QSize areas[] = {{1000, 750}, {640, 360}, {333, 1001}, {1920, 1080}};
    std::vector<std::string> names;
    for (const TFile& f : files)
        names.push_back(f.Name);
    names.push_back("cut.jpg");
    for (const std::string& name : names)
        for (const QSize& area : areas)
            for (int sizeMode : {0, 1}) {
                SCOPED_TRACE(testing::Message()
                             << name << " into " << area.width() << "x" << area.height() << " size mode " << sizeMode);
                TJpegPicture whole;
                ASSERT_TRUE(whole.ReadHeader(folder.File(name)));
                QImage expected = Area(area.width(), area.height());
                ComposePicture(expected, whole.Decode(1), sizeMode);

                TJpegPicture banded;
                ASSERT_TRUE(banded.ReadHeader(folder.File(name)));
                QImage composed = Area(area.width(), area.height());
                EXPECT_TRUE(ComposeJpegPicture(composed, banded, sizeMode));
                EXPECT_TRUE(composed == expected);
            }
}

TEST(BandFit, OnlyTheRowsTheFitReadsAreHandedOut)
{
    TTempFolder folder;
    WriteJpeg(folder.File("a.jpg"), 800, 3000, PhotoPattern(800, 3000, 1));
    TJpegPicture jpeg;
    ASSERT_TRUE(jpeg.ReadHeader(folder.File("a.jpg")));
    QImage area = Area(400, 300);
    TBandDraw draw;
    int handedOut = 0;
    EXPECT_TRUE(jpeg.DecodeInBands([&](int width, int height) { draw = FitInBands(area, width, height, 0); },
                                   [&](int first, int count, const unsigned char* const* rows) {
                                       for (int i = 0; i < count; ++i)
                                           EXPECT_TRUE(draw.ReadsRow(first + i)) << "row " << first + i;
                                       handedOut += count;
                                       draw.DrawRows(first, count, rows);
                                   },
                                   {}, [&](int row) { return draw.ReadsRow(row); }));
    // 3000 rows into the 299 the fit draws.
    EXPECT_EQ(handedOut, 299);
}

TEST(BandFit, ADecodeInBandsStopsWhenCancelled)
{
    TTempFolder folder;
    WriteJpeg(folder.File("a.jpg"), 400, 400, PhotoPattern(400, 400, 1));
    TJpegPicture jpeg;
    ASSERT_TRUE(jpeg.ReadHeader(folder.File("a.jpg")));
    int bands = 0;
    QImage composed = Area(100, 100);
    EXPECT_FALSE(ComposeJpegPicture(composed, jpeg, 0, [&] { return ++bands > 3; }));
    EXPECT_EQ(bands, 4);
}

TEST(BandFit, TheShowsLoadKeepsEachStepsOutcome)
{
    TTempFolder folder;
    WriteExifJpeg(folder.File("camera.jpg"), 64, 48, SolidPattern(0xFF0000), "Maker", "Model");
    WriteEmptyFile(folder.File("empty.jpg"));
    WriteBytes(folder.File("damaged.jpg"), DamagedHeaderJpeg(JpegBytes(64, 48, SolidPattern(0xFF0000))));
    WriteNotBitmap(folder.File("text.bmp"));

    const auto camera = LoadShowPicture(folder.File("camera.jpg"), folder.File("camera.jpg"), 100, 75, 0, {});
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->HeaderRead);
    EXPECT_TRUE(camera->Identity);
    EXPECT_EQ(camera->Identity, IdentityOfPath(folder.File("camera.jpg")));
    EXPECT_NE(camera->ExifLine.find("Maker"), std::string::npos);
    EXPECT_FALSE(camera->PictureError);
    EXPECT_EQ(camera->Composed.size(), QSize(100, 75));
    EXPECT_GT(qRed(camera->Composed.pixel(50, 37)), 200);

    const auto empty = LoadShowPicture(folder.File("empty.jpg"), folder.File("empty.jpg"), 100, 75, 0, {});
    EXPECT_TRUE(empty->HeaderRead);
    EXPECT_TRUE(empty->ExifLine.empty());
    EXPECT_THROW(std::rethrow_exception(empty->PictureError), EJpegError);
    EXPECT_EQ(empty->Composed.pixel(50, 37), qRgb(0, 0, 0));

    const auto damaged = LoadShowPicture(folder.File("damaged.jpg"), folder.File("damaged.jpg"), 100, 75, 0, {});
    EXPECT_FALSE(damaged->HeaderRead);
    EXPECT_TRUE(damaged->Identity);
    EXPECT_FALSE(damaged->PictureError);

    const auto text = LoadShowPicture(folder.File("text.bmp"), folder.File("text.bmp"), 100, 75, 0, {});
    EXPECT_THROW(std::rethrow_exception(text->PictureError), EInvalidGraphic);

    const auto missing = LoadShowPicture(folder.File("gone.jpg"), folder.File("gone.jpg"), 100, 75, 0, {});
    EXPECT_FALSE(missing->HeaderRead);
    EXPECT_FALSE(missing->Identity);
}

}  // namespace
