// What the show keeps on screen beside the picture: the file name, the EXIF
// line, the counters and the scroll bar.

#include "WindowTest.h"

#include "Controls.h"
#include "Fixtures.h"
#include "PictureList.h"

#include <QLabel>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const char* kCameraLine = "ﾒｰｶｰ:Canon ,機種:IXUS ,日付:2005:06:07 08:09:10 ,Ｆ値: ,ｼｬｯﾀｰ速度: ,測光: ,ﾌﾗｯｼｭ: ,ISO:";

TEST(Overlay, FileNameAndExifLineFollowThePicture)
{
    TTempFolder root;
    WriteExifJpeg(root.Text() + "a.JPG", 64, 48, SolidPattern(0x00FF00), "Canon", "IXUS");
    WriteImage(root.Text() + "b.bmp", 64, 48, SolidPattern(0x0000FF));
    WriteJpeg(root.Text() + "c.jpg", 64, 48, SolidPattern(0xFF0000));
    TFormFixture fixture(root.Text());
    fixture.StartShow();
    TF_Form& form = *fixture.Form;
    EXPECT_EQ(form.L_File->text().toStdString(), root.Text() + "a.jpg");
    EXPECT_EQ(form.l_exif->text().toStdString(), kCameraLine);
    EXPECT_TRUE(form.l_exif->isVisibleTo(&form));
    EXPECT_TRUE(form.L_File->isVisibleTo(&form));

    // A bitmap has no camera data: the old line stays through the transition
    // and goes once the show hands control back to the event loop.
    fixture.Run(&TF_Form::Timer2Timer);
    EXPECT_EQ(form.L_File->text().toStdString(), root.Text() + "b.bmp");
    EXPECT_EQ(form.l_exif->text().toStdString(), kCameraLine);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.l_exif->text().isEmpty());

    // A picture that follows before the event loop ran keeps its own line.
    fixture.Run(&TF_Form::B_BeforeClick);
    fixture.Run(&TF_Form::B_AfterClick);
    fixture.Run(&TF_Form::B_BeforeClick);
    EXPECT_EQ(form.CurrentIndex(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.l_exif->text().toStdString(), kCameraLine);
    fixture.Run(&TF_Form::B_AfterClick);
    QCoreApplication::processEvents();

    // A JPEG without camera data (its first segment is JFIF) has an empty line.
    fixture.Run(&TF_Form::Timer2Timer);
    EXPECT_TRUE(form.l_exif->text().isEmpty());
    EXPECT_EQ(form.L_NowPic->text(), "3");
    EXPECT_EQ(form.L_Total->text(), "/3");
}

TEST(Overlay, CountersAndScrollBarShowThePositionInTheCollection)
{
    TTempFolder root;
    for (int i = 0; i < 125; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d.jpg", i);
        WriteJpeg(root.Text() + name, 4, 4, SolidPattern(0x808080));
    }
    TFormFixture fixture(root.Text());
    fixture.StartShow();
    TF_Form& form = *fixture.Form;
    for (int i = 0; i < 6; ++i)
        fixture.Run(&TF_Form::Timer2Timer);
    EXPECT_EQ(form.L_NowPic->text(), "7");
    EXPECT_EQ(form.L_Total->text(), "/125");
    EXPECT_EQ(form.ScrollBar1->minimum(), 0);
    EXPECT_EQ(form.ScrollBar1->maximum(), 124);
    EXPECT_EQ(form.ScrollBar1->value(), 6);
    // Moving the bar from the program's side is not the user's move.
    EXPECT_EQ(form.NextIndex(), 7);
}

TEST(Overlay, HiddenLinesStayHiddenButCurrent)
{
    TTempFolder root;
    WriteExifJpeg(root.Text() + "a.jpg", 64, 48, SolidPattern(0x00FF00), "Canon", "IXUS");
    TFormFixture fixture(root.Text(), "[DEF]\nDIR=OFF\nEXIF=OFF\n");
    fixture.StartShow();
    TF_Form& form = *fixture.Form;
    EXPECT_TRUE(form.Panel2->isVisibleTo(&form));
    EXPECT_FALSE(form.L_File->isVisibleTo(&form));
    EXPECT_FALSE(form.l_exif->isVisibleTo(&form));
    EXPECT_EQ(form.L_File->text().toStdString(), root.Text() + "a.jpg");
    EXPECT_EQ(form.l_exif->text().toStdString(), kCameraLine);
    form.HideControlBar();
    form.ShowControlBar();
    EXPECT_FALSE(form.L_File->isVisibleTo(&form));
    EXPECT_FALSE(form.l_exif->isVisibleTo(&form));
}

TEST(Overlay, CameraTextsThatAreNotUtf8ShowReplacementCharacters)
{
    TTempFolder root;
    WriteExifJpeg(root.Text() + "a.jpg", 64, 48, SolidPattern(0x00FF00),
                  "Nik\xff"
                  "on",
                  "D\x80");
    TFormFixture fixture(root.Text());
    fixture.StartShow();
    const QString line = fixture.Form->l_exif->text();
    EXPECT_TRUE(line.startsWith(QString::fromUtf8("ﾒｰｶｰ:Nik")));
    EXPECT_EQ(line.count(QChar(0xFFFD)), 2);
    EXPECT_TRUE(fixture.Desktop.Messages.empty());
}

TEST(Overlay, AnErrorOfTheExifReaderLeavesTheLineAndTheCounters)
{
    TTempFolder root;
    WriteExifJpeg(root.Text() + "a.jpg", 64, 48, SolidPattern(0x00FF00), "Canon", "IXUS");
    // An APP1 segment whose first directory lies far past the end of the file.
    TJpegOptions broken;
    broken.Jfif = false;
    broken.App1 = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0x00, 0x00, 0x00, 0x10};
    WriteJpeg(root.Text() + "b.jpg", 64, 48, SolidPattern(0xFF0000), broken);
    TFormFixture fixture(root.Text());
    fixture.StartShow();
    TF_Form& form = *fixture.Form;
    fixture.Run(&TF_Form::Timer2Timer);
    ASSERT_EQ(fixture.Desktop.Messages.size(), 1u);
    EXPECT_EQ(fixture.Desktop.Messages[0].Text, "ストリームからの読み込みエラー.");
    EXPECT_EQ(form.L_File->text().toStdString(), root.Text() + "b.jpg");
    EXPECT_EQ(form.l_exif->text().toStdString(), kCameraLine);
    EXPECT_EQ(form.L_NowPic->text(), "1");
    // Once the report is answered the show runs on.
    EXPECT_TRUE(form.Timer2->isActive());
}

}  // namespace
