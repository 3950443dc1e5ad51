// The next picture decoded ahead on a thread of its own: the show looks
// exactly as without it, a file changed or gone since is read as it is now,
// an error met ahead waits for its own turn, a jump never shows what was
// prepared for another picture, and the window can go while a decode runs.

#include "WindowTest.h"

#include "Controls.h"
#include "Fixtures.h"
#include "NearColour.h"
#include "PictureList.h"
#include "SlideShow.h"

#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kYellow = 0xFFFF00;

constexpr TNearColour Near{24};

QRgb Centre(TF_Form& form)
{
    return form.Image1->Bitmap().pixel(500, 375);
}

// Waits until the picture the next step shows has been decoded ahead.
void WaitUntilNextIsPrepared(TF_Form& form)
{
    ASSERT_TRUE(WaitFor([&] { return form.PreparedPicturePath() == form.Pictures().DiskPath(form.NextIndex()); }))
        << "picture " << form.NextIndex() << " was not decoded ahead within 30 s";
}

void WithoutDecodeAhead(TTempFolder&, TFormOptions& options)
{
    options.DecodeAhead = false;
}

// Every kind of picture the loaders take, with camera data, in several sizes.
void WriteMixedPictures(const TTempFolder& folder)
{
    WriteExifJpeg(folder.File("a.jpg"), 400, 300, PhotoPattern(400, 300, 1), "Maker", "Model");
    TJpegOptions progressive;
    progressive.Progressive = true;
    WriteJpeg(folder.File("b.jpg"), 1600, 600, PhotoPattern(1600, 600, 2), progressive);
    WriteImage(folder.File("c.bmp"), 120, 90, PhotoPattern(120, 90, 3));
    TJpegOptions gray;
    gray.Grayscale = true;
    WriteJpeg(folder.File("d.jpg"), 300, 900, PhotoPattern(300, 900, 4), gray);
    WriteBytes(folder.File("e.jpg"), CmykJpegBytes(200, 150, PhotoPattern(200, 150, 5), TCmykStyle::AdobeInverted));
    WriteBytes(folder.File("f.jpg"), TruncatedJpeg(JpegBytes(800, 600, PhotoPattern(800, 600, 6)), 0.4));
}

TEST(DecodeAhead, TheShowPresentsExactlyWhatItPresentsWithout)
{
    TTempFolder pictures;
    WriteMixedPictures(pictures);
    for (const char* ini : {"[DEF]\nPREVIEW=ON\n", "[DEF]\nSIZE=1\nEFFECT=203\n"}) {
        SCOPED_TRACE(ini);
        TFormFixture ahead(pictures.Text(), ini);
        TFormFixture plain(pictures.Text(), ini, {1000, 750}, WithoutDecodeAhead);
        ahead.StartShow();
        plain.StartShow();
        for (int step = 0; step < 8; ++step) {
            SCOPED_TRACE(step);
            ASSERT_EQ(ahead.Form->CurrentIndex(), plain.Form->CurrentIndex());
            EXPECT_TRUE(ahead.Form->Image1->Bitmap() == plain.Form->Image1->Bitmap());
            EXPECT_EQ(ahead.Form->l_exif->text(), plain.Form->l_exif->text());
            WaitUntilNextIsPrepared(*ahead.Form);
            ahead.Run(&TF_Form::Timer2Timer);
            plain.Run(&TF_Form::Timer2Timer);
        }
        EXPECT_TRUE(ahead.Desktop.Messages.empty());
        // Every step after the first two used the picture decoded ahead.
        EXPECT_GE(ahead.Form->PreparedPicturesShown(), 8);
        EXPECT_EQ(plain.Form->PreparedPicturesShown(), 0);
    }
}

TEST(DecodeAhead, TheFirstPictureIsTheOneDecodedWhenTheSearchEnded)
{
    TTempFolder pictures;
    WriteJpeg(pictures.File("a.jpg"), 64, 48, SolidPattern(kGreen));
    WriteJpeg(pictures.File("b.jpg"), 64, 48, SolidPattern(kRed));
    TFormFixture fixture(pictures.Text());
    TF_Form& form = *fixture.Form;
    // Nothing but the event loop runs here: the end of the search has the
    // first picture decoded and runs the poll, whose step takes that picture.
    ASSERT_TRUE(WaitFor([&] { return !form.Searching(); })) << "the show did not begin within 30 s";
    EXPECT_FALSE(form.Panel1->isVisibleTo(&form));
    EXPECT_EQ(form.PreparedPicturesShown(), 1);
    EXPECT_TRUE(Near(Centre(form), kGreen));
}

TEST(DecodeAhead, AFileChangedOrGoneSincePreparationIsTakenAsItIsNow)
{
    struct TCase {
        const char* Name;
        std::function<void(const TTempFolder&)> Change;
        std::uint32_t Shown;
        int Count;
    };
    const TCase cases[] = {
        {"replaced under the same name",
         [](const TTempFolder& f) { WriteJpeg(f.File("b.jpg"), 64, 48, SolidPattern(kYellow)); }, kYellow, 3},
        {"renamed over by another file",
         [](const TTempFolder& f) {
             WriteJpeg(f.File("other.tmp"), 32, 24, SolidPattern(kBlue));
             std::filesystem::rename(f.File("other.tmp"), f.File("b.jpg"));
         },
         kBlue, 3},
        {"deleted", [](const TTempFolder& f) { std::filesystem::remove(f.File("b.jpg")); }, kGreen, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder pictures;
        WriteJpeg(pictures.File("a.jpg"), 64, 48, SolidPattern(kRed));
        WriteJpeg(pictures.File("b.jpg"), 64, 48, SolidPattern(kRed));
        WriteJpeg(pictures.File("c.jpg"), 64, 48, SolidPattern(kGreen));
        TFormFixture fixture(pictures.Text());
        TF_Form& form = *fixture.Form;
        fixture.StartShow();
        WaitUntilNextIsPrepared(form);
        const int usedBefore = form.PreparedPicturesShown();
        c.Change(pictures);
        fixture.Run(&TF_Form::Timer2Timer);
        EXPECT_TRUE(Near(Centre(form), c.Shown));
        EXPECT_EQ(form.Pictures().Count(), c.Count);
        EXPECT_EQ(form.L_Total->text(), QString("/%1").arg(c.Count));
        EXPECT_EQ(form.PreparedPicturesShown(), usedBefore);
        EXPECT_TRUE(fixture.Desktop.Messages.empty());
        EXPECT_TRUE(form.Timer2->isActive());
    }
}

TEST(DecodeAhead, AnErrorMetAheadIsRaisedAtItsOwnTurn)
{
    struct TCase {
        const char* Name;
        const char* Ini;
        const char* Empty;  // the zero-byte file
    };
    // The damaged picture itself, met ahead of the second step, and the
    // damaged preview of the second step, which is the third picture: each
    // is reported at the step that shows the damaged file, never before.
    const TCase cases[] = {{"picture", "[DEF]\n", "b.jpg"}, {"preview", "[DEF]\nPREVIEW=ON\n", "c.jpg"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder pictures;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            WriteJpeg(pictures.File(name), 64, 48, SolidPattern(kGreen));
        WriteEmptyFile(pictures.File(c.Empty));
        TFormFixture fixture(pictures.Text(), c.Ini);
        TF_Form& form = *fixture.Form;
        fixture.StartShow();
        WaitUntilNextIsPrepared(form);
        // Prepared, and nothing said yet: the first picture is on show as always.
        EXPECT_TRUE(fixture.Desktop.Messages.empty());
        EXPECT_TRUE(Near(Centre(form), kGreen));
        EXPECT_TRUE(form.Timer2->isActive());
        EXPECT_EQ(form.L_NowPic->text(), "1");

        const int failingStep = c.Empty == std::string("b.jpg") ? 1 : 2;
        for (int step = 1; step < failingStep; ++step) {
            WaitUntilNextIsPrepared(form);
            fixture.Run(&TF_Form::Timer2Timer);
            EXPECT_TRUE(fixture.Desktop.Messages.empty());
            EXPECT_EQ(form.L_NowPic->text().toInt(), step + 1);
        }
        WaitUntilNextIsPrepared(form);
        fixture.Run(&TF_Form::Timer2Timer);
        ASSERT_EQ(fixture.Desktop.Messages.size(), 1u);
        EXPECT_EQ(fixture.Desktop.Messages[0].Text.rfind("JPEG エラー #", 0), 0u);
        EXPECT_EQ(form.CurrentIndex(), failingStep);
        EXPECT_EQ(form.L_File->text().toStdString(), pictures.File(c.Empty));
        EXPECT_EQ(form.L_NowPic->text().toInt(), failingStep);
        // The report answered, the show runs on.
        EXPECT_TRUE(form.Timer2->isActive());
    }
}

TEST(DecodeAhead, JumpsNeverShowWhatWasPreparedForAnotherPicture)
{
    TTempFolder root;
    std::filesystem::create_directories(root.File("x"));
    std::filesystem::create_directories(root.File("y"));
    // x/1 red, x/2 green, y/1 blue, y/2 yellow.
    WriteJpeg(root.File("x/1.jpg"), 64, 48, SolidPattern(kRed));
    WriteJpeg(root.File("x/2.jpg"), 64, 48, SolidPattern(kGreen));
    WriteJpeg(root.File("y/1.jpg"), 64, 48, SolidPattern(kBlue));
    WriteJpeg(root.File("y/2.jpg"), 64, 48, SolidPattern(kYellow));
    TFormFixture fixture(root.Text());
    TF_Form& form = *fixture.Form;
    fixture.StartShow();
    const int used = form.PreparedPicturesShown();

    WaitUntilNextIsPrepared(form);  // x/2
    fixture.Run(&TF_Form::B_DirClick);
    EXPECT_EQ(form.CurrentIndex(), 2);
    EXPECT_TRUE(Near(Centre(form), kBlue));

    WaitUntilNextIsPrepared(form);  // y/2
    fixture.Run(&TF_Form::B_BeforeClick);
    EXPECT_EQ(form.CurrentIndex(), 1);
    EXPECT_TRUE(Near(Centre(form), kGreen));

    WaitUntilNextIsPrepared(form);  // y/1
    fixture.Run(&TF_Form::B_BeforeClick);
    EXPECT_EQ(form.CurrentIndex(), 0);
    EXPECT_TRUE(Near(Centre(form), kRed));
    EXPECT_EQ(form.PreparedPicturesShown(), used);

    // Stepping on as prepared does use it.
    WaitUntilNextIsPrepared(form);
    fixture.Run(&TF_Form::B_AfterClick);
    EXPECT_TRUE(Near(Centre(form), kGreen));
    EXPECT_EQ(form.PreparedPicturesShown(), used + 1);
    EXPECT_TRUE(fixture.Desktop.Messages.empty());
}

TEST(DecodeAhead, TheWindowGoesWhileADecodeIsRunning)
{
    TTempFolder pictures;
    WriteJpeg(pictures.File("a.jpg"), 64, 48, SolidPattern(kGreen));
    WriteJpeg(pictures.File("b.jpg"), 4000, 3000, PhotoPattern(4000, 3000, 7));
    TFormFixture fixture(pictures.Text());
    fixture.StartShow();
    ASSERT_TRUE(WaitFor([&] { return fixture.Form->PreparingPicture(); }))
        << "the decode of the second picture did not start within 30 s";
    fixture.Form.reset();
    EXPECT_TRUE(fixture.Desktop.Messages.empty());
}

// Folders x (three pictures of every kind), y (two) and z (one), so that
// Left, Up and Down each have somewhere else to go.
void WriteFolders(const TTempFolder& root)
{
    for (const char* folder : {"x", "y", "z"})
        std::filesystem::create_directories(root.File(folder));
    WriteExifJpeg(root.File("x/1.jpg"), 400, 300, PhotoPattern(400, 300, 1), "Maker", "Model");
    TJpegOptions progressive;
    progressive.Progressive = true;
    WriteJpeg(root.File("x/2.jpg"), 1600, 600, PhotoPattern(1600, 600, 2), progressive);
    WriteImage(root.File("x/3.bmp"), 120, 90, PhotoPattern(120, 90, 3));
    WriteJpeg(root.File("y/1.jpg"), 300, 900, PhotoPattern(300, 900, 4));
    WriteExifJpeg(root.File("y/2.jpg"), 640, 480, PhotoPattern(640, 480, 5), "Other", "Camera");
    WriteJpeg(root.File("z/1.jpg"), 2000, 1500, PhotoPattern(2000, 1500, 6));
}

// Waits until everything the show asked to have prepared is ready.
void WaitUntilAllArePrepared(TF_Form& form)
{
    ASSERT_TRUE(WaitFor([&] { return form.SlideShow().PreparationsReady(); }))
        << "the pictures of the keys were not prepared within 30 s";
}

TEST(DecodeAhead, EveryKeyPresentsExactlyWhatItPresentsWithout)
{
    TTempFolder pictures;
    WriteFolders(pictures);
    using THandler = void (TF_Form::*)();
    const THandler right = &TF_Form::B_AfterClick, left = &TF_Form::B_BeforeClick, up = &TF_Form::B_DirClick,
                   down = &TF_Form::B_Dir2Click;
    const THandler keys[] = {right, left, left, up, down, down, left, right, right, up, up, left, down, right, up};
    for (const char* ini : {"[DEF]\nTIME=20\nPREVIEW=ON\n", "[DEF]\nTIME=20\nSIZE=1\nEFFECT=203\n"}) {
        SCOPED_TRACE(ini);
        TFormFixture ahead(pictures.Text(), ini);
        TFormFixture plain(pictures.Text(), ini, {1000, 750}, WithoutDecodeAhead);
        ahead.StartShow();
        plain.StartShow();
        int step = 0;
        for (const THandler key : keys) {
            SCOPED_TRACE(step++);
            WaitUntilAllArePrepared(*ahead.Form);
            EXPECT_LE(ahead.Form->SlideShow().PreparedBitmaps(), 4);
            ahead.Run(key);
            plain.Run(key);
            ASSERT_EQ(ahead.Form->CurrentIndex(), plain.Form->CurrentIndex());
            EXPECT_TRUE(ahead.Form->Image1->Bitmap() == plain.Form->Image1->Bitmap());
            EXPECT_EQ(ahead.Form->l_exif->text(), plain.Form->l_exif->text());
        }
        EXPECT_TRUE(ahead.Desktop.Messages.empty());
        // Every key but the first Right found its picture prepared or kept.
        EXPECT_EQ(ahead.Form->SlideShow().PreparedPicturesShown() + ahead.Form->SlideShow().KeyPicturesShown(),
                  1 + static_cast<int>(std::size(keys)));
        EXPECT_EQ(plain.Form->SlideShow().KeyPicturesShown(), 0);
    }
}

TEST(DecodeAhead, APictureChangedOrGoneSinceItsPreparationForAKeyIsTakenAsItIsNow)
{
    struct TCase {
        const char* Name;
        void (TF_Form::*Key)();
        const char* File;  // the picture the key shows
        bool Remove;
        std::uint32_t Shown;
        int Reused;  // 1: what is shown instead was itself prepared or kept
    };
    // From x/2 (after one Right): Left shows x/1, kept from its own step;
    // Up y/1 and Down z/1, prepared.
    const TCase cases[] = {
        {"Left, replaced", &TF_Form::B_BeforeClick, "x/1.jpg", false, kYellow, 0},
        {"Up, replaced", &TF_Form::B_DirClick, "y/1.jpg", false, kYellow, 0},
        {"Down, replaced", &TF_Form::B_Dir2Click, "z/1.jpg", false, kYellow, 0},
        {"Up, deleted", &TF_Form::B_DirClick, "y/1.jpg", true, kBlue, 0},
        // The first picture, shown instead, is the one kept for Left.
        {"Down, deleted", &TF_Form::B_Dir2Click, "z/1.jpg", true, kRed, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder root;
        for (const char* folder : {"x", "y", "z"})
            std::filesystem::create_directories(root.File(folder));
        WriteJpeg(root.File("x/1.jpg"), 64, 48, SolidPattern(kRed));
        WriteJpeg(root.File("x/2.jpg"), 64, 48, SolidPattern(kGreen));
        WriteJpeg(root.File("y/1.jpg"), 64, 48, SolidPattern(kRed));
        WriteJpeg(root.File("y/2.jpg"), 64, 48, SolidPattern(kBlue));
        WriteJpeg(root.File("z/1.jpg"), 64, 48, SolidPattern(kGreen));
        // Down from z/1 deleted: the index step goes on to the next picture
        // that exists, the first one (x/1, red).
        TFormFixture fixture(root.Text(), "[DEF]\nTIME=20\n");
        TF_Form& form = *fixture.Form;
        fixture.StartShow();
        WaitUntilAllArePrepared(form);
        fixture.Run(&TF_Form::B_AfterClick);
        WaitUntilAllArePrepared(form);
        const int keyPictures = form.SlideShow().KeyPicturesShown();
        if (c.Remove)
            std::filesystem::remove(root.File(c.File));
        else
            WriteJpeg(root.File(c.File), 64, 48, SolidPattern(kYellow));
        fixture.Run(c.Key);
        EXPECT_TRUE(Near(Centre(form), c.Shown));
        EXPECT_EQ(form.SlideShow().KeyPicturesShown(), keyPictures + c.Reused);
        EXPECT_TRUE(fixture.Desktop.Messages.empty());
    }
}

TEST(DecodeAhead, WhatWasPreparedIsGivenBackWhenTheShowIsHeldForPrinting)
{
    TTempFolder pictures;
    WriteFolders(pictures);
    TFormFixture fixture(pictures.Text(), "[DEF]\nTIME=20\n");
    TF_Form& form = *fixture.Form;
    fixture.StartShow();
    fixture.Run(&TF_Form::B_AfterClick);
    WaitUntilAllArePrepared(form);
    EXPECT_GE(form.SlideShow().PreparedBitmaps(), 3);
    EXPECT_LE(form.SlideShow().PreparedBitmaps(), 4);
    // No print dialog: the print button only holds the show.
    fixture.Run(&TF_Form::B_PrintClick);
    EXPECT_TRUE(form.Paused());
    ASSERT_TRUE(WaitFor([&] { return form.SlideShow().PreparedBitmaps() == 0; }))
        << "the prepared pictures were not given back within 30 s";
}

}  // namespace
