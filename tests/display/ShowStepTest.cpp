// A show step plays out its picture in one order, whether it was decoded
// ahead or is loaded on the step's own thread: a JPEG's EXIF line goes up
// (or its reader's error ends the step) before the decode, a decoder's or
// bitmap reader's error comes after it, and a bitmap clears the line later.

#include "ShowStep.h"

#include "Fixtures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr QRgb kBlack = 0xFF000000u;

// Records what a step puts up, in order; an error that ends the step is
// recorded as "error".
class TRecordingLines : public TExifLineOutput {
public:
    // While the line is set, whether the picture is still undrawn (black).
    explicit TRecordingLines(const QImage* picture = nullptr) : FPicture(picture) {}

    void SetExifLineNow(const std::string& line) override
    {
        Events.push_back("line:" + line);
        if (FPicture)
            Events.push_back(FPicture->pixel(50, 37) == kBlack ? "undrawn" : "drawn");
    }
    void ClearExifLineLater() override { Events.push_back("clear later"); }

    std::vector<std::string> Events;

private:
    const QImage* FPicture;
};

QImage BlackArea()
{
    QImage area(100, 75, QImage::Format_RGB32);
    area.fill(kBlack);
    return area;
}

// The step's play-out of a picture loaded as the worker loads it.
std::vector<std::string> PlayOutPrepared(const std::string& path)
{
    const auto picture = LoadShowPicture(path, path, 100, 75, 0, {});
    TRecordingLines lines;
    try {
        PlayOutHeader(*picture, lines);
        PlayOutPicture(*picture, lines);
    } catch (...) {
        lines.Events.push_back("error");
    }
    return lines.Events;
}

// The step's play-out of a picture loaded on its own thread, the EXIF line
// put up between the two halves of the load.
std::vector<std::string> PlayOutLoadedNow(const std::string& path, bool watchDrawing)
{
    QImage area = BlackArea();
    TRecordingLines lines(watchDrawing ? &area : nullptr);
    try {
        TShowPictureLoad load(path, path);
        PlayOutHeader(load.Picture(), lines);
        load.Compose(area, 0);
        PlayOutPicture(load.Picture(), lines);
    } catch (...) {
        lines.Events.push_back("error");
    }
    return lines.Events;
}

TEST(ShowStep, EachKindOfPicturePlaysOutItsLineAndErrorsInTheShowsOrder)
{
    TTempFolder folder;
    WriteExifJpeg(folder.File("camera.jpg"), 64, 48, SolidPattern(0xFF0000), "Maker", "Model");
    WriteJpeg(folder.File("plain.jpg"), 64, 48, SolidPattern(0x00FF00));
    WriteEmptyFile(folder.File("empty.jpg"));
    WriteBytes(folder.File("damaged.jpg"), DamagedHeaderJpeg(JpegBytes(64, 48, SolidPattern(0xFF0000))));
    WriteImage(folder.File("picture.bmp"), 64, 48, SolidPattern(0x0000FF));
    WriteNotBitmap(folder.File("text.bmp"));
    WriteJpeg(folder.File("other.png"), 64, 48, SolidPattern(0x00FF00));

    const std::string cameraLine =
        "line:ﾒｰｶｰ:Maker ,機種:Model ,日付:2005:06:07 08:09:10 ,Ｆ値: ,ｼｬｯﾀｰ速度: ,測光: ,ﾌﾗｯｼｭ: ,ISO:";
    const struct {
        const char* Name;
        std::vector<std::string> Events;
    } cases[] = {
        {"camera.jpg", {cameraLine}},      {"plain.jpg", {"line:"}},
        {"empty.jpg", {"line:", "error"}},  // the line is set, then the decoder fails
        {"damaged.jpg", {"line:"}},         // the guarded header read fails quietly
        {"gone.jpg", {"line:"}},           {"picture.bmp", {"clear later"}},
        {"text.bmp", {"error"}},   // the reader fails before the line is touched
        {"other.png", {"line:"}},  // an unknown kind is a JPEG that cannot be read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PlayOutPrepared(folder.File(c.Name)), c.Events);
        EXPECT_EQ(PlayOutLoadedNow(folder.File(c.Name), false), c.Events);
    }
}

TEST(ShowStep, TheExifLineIsUpBeforeThePictureIsDecoded)
{
    TTempFolder folder;
    WriteExifJpeg(folder.File("camera.jpg"), 64, 48, SolidPattern(0xFF0000), "Maker", "Model");
    const std::vector<std::string> events = PlayOutLoadedNow(folder.File("camera.jpg"), true);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "undrawn");
}

TEST(ShowStep, AnExifReadersErrorEndsTheStepWithTheLineUntouched)
{
    TShowPicture picture;
    picture.Kind = TPictureKind::Jpeg;
    picture.HeaderRead = true;
    picture.ExifLine = "never shown";
    picture.ExifError = std::make_exception_ptr(std::runtime_error("EXIF"));
    TRecordingLines lines;
    EXPECT_THROW(PlayOutHeader(picture, lines), std::runtime_error);
    EXPECT_TRUE(lines.Events.empty());
}

// A preview that cannot be made, for whatever reason, is flagged as failed
// and leaves its box as it was: nothing is raised at the step before the
// picture's own, and a good preview beside them is drawn.
TEST(ShowStep, APreviewThatCannotBeMadeDrawsNothingAndRaisesNothing)
{
    TTempFolder folder;
    WriteBytes(folder.File("huge.jpg"), ResizedHeaderJpeg(JpegBytes(16, 16, SolidPattern(0xFF0000)), 23000, 23000));
    WriteEmptyFile(folder.File("empty.jpg"));
    WriteBytes(folder.File("damaged.jpg"), DamagedHeaderJpeg(JpegBytes(64, 48, SolidPattern(0xFF0000))));
    WriteNotBitmap(folder.File("text.bmp"));
    WriteJpeg(folder.File("other.png"), 64, 48, SolidPattern(0xFF0000));
    WriteJpeg(folder.File("good.jpg"), 64, 48, SolidPattern(0xFF0000));
    const struct {
        const char* Name;
        bool Drawn;
    } cases[] = {
        {"huge.jpg", false}, {"empty.jpg", false}, {"damaged.jpg", false}, {"text.bmp", false},
        {"gone.bmp", false}, {"gone.jpg", false},  {"other.png", false},   {"good.jpg", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = folder.File(c.Name);
        TShowPreview preview;
        ASSERT_NO_THROW(preview = LoadShowPreview(path, path));
        EXPECT_EQ(preview.Failed, !c.Drawn);
        QImage area = BlackArea();
        ASSERT_NO_THROW(PlayOutPreview(preview, area, 60, 45));
        EXPECT_EQ(area != BlackArea(), c.Drawn);
    }
    QImage area = BlackArea();
    PlayOutPreview(TShowPreview{}, area, 6, 5);
    EXPECT_TRUE(area == BlackArea());
}

}  // namespace
