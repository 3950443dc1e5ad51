#include "InfoOverlay.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

TEST(ExifLine, EveryItemAfterItsLabelWithSeparatorsBetweenItemsOnly)
{
    struct TCase {
        TExifLineFields Fields;
        const char* Expected;
    };
    const TCase cases[] = {
        {{"Canon", "Canon PowerShot S330", "2002:01:19 17:33:20", "2.8", "1/60(s)", "マルチパターン測光", "OFF", "100"},
         "ﾒｰｶｰ:Canon ,機種:Canon PowerShot S330 ,日付:2002:01:19 17:33:20 ,Ｆ値:2.8 ,ｼｬｯﾀｰ速度:1/60(s) ,"
         "測光:マルチパターン測光 ,ﾌﾗｯｼｭ:OFF ,ISO:100"},
        {{"SONY", "DSC-D700", "", "", "", "", "", ""},
         "ﾒｰｶｰ:SONY ,機種:DSC-D700 ,日付: ,Ｆ値: ,ｼｬｯﾀｰ速度: ,測光: ,ﾌﾗｯｼｭ: ,ISO:"},
        {{}, "ﾒｰｶｰ: ,機種: ,日付: ,Ｆ値: ,ｼｬｯﾀｰ速度: ,測光: ,ﾌﾗｯｼｭ: ,ISO:"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(BuildExifLine(c.Fields), c.Expected);
}

TEST(ExifLine, BytesThatAreNotUtf8AreShownAsReplacementCharacters)
{
    const QString shown = ShowableLabelText("ﾒｰｶｰ:Nik\xff\xfeon ,");
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("ﾒｰｶｰ:Nik")));
    EXPECT_TRUE(shown.contains(QChar(0xFFFD)));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("on ,")));
}

}  // namespace
