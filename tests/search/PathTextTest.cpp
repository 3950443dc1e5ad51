#include <gtest/gtest.h>

#include "PathText.h"

namespace {

struct TExtensionCase {
    const char* Name;
    const char* Ext;
    bool Expected;
};

TEST(HasExtension, FollowsTheLastDotAfterTheLastSlash)
{
    const TExtensionCase Cases[] = {
        {"IMG_0001.JPG", ".jpg", true},
        {"img_0001.jpg", ".JPG", true},
        {"a.JpG", ".jpg", true},
        {".bmp", ".bmp", true},
        {"x.BMP", ".bmp", true},
        {"photo.jpeg", ".jpg", false},
        {"scan.png", ".jpg", false},
        {"a.jpg.txt", ".jpg", false},
        {"a.txt.jpg", ".jpg", true},
        {"jpg", ".jpg", false},
        {"a.jpg ", ".jpg", false},
        {"/x.jpg/name", ".jpg", false},
        {"/x.y/name", "", true},
        {"name", "", true},
        {"name.", ".", true},
        {"/folder.d/b.JPG", ".jpg", true},
        {"写真.JPG", ".jpg", true},
        {"写真.ＪＰＧ", ".jpg", false},
        {"a.ÄBC", ".äbc", true},
        {"a.äbc", ".ÄBC", true},
        {"a.TIFF", ".tiff", true},
        {"a.\xff", ".jpg", false},
    };
    for (const TExtensionCase& Case : Cases)
        EXPECT_EQ(HasExtension(Case.Name, Case.Ext), Case.Expected) << Case.Name << " vs " << Case.Ext;
}

TEST(FolderPart, DropsTheNameAndItsSlash)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"/a/b/c.jpg", "/a/b"},
        {"/a.jpg", ""},
        {"a.jpg", ""},
        {"/a/b/", "/a/b"},
        {"/写真/旅行/x.jpg", "/写真/旅行"},
        {"", ""},
    };
    for (const auto& [Path, Expected] : Cases)
        EXPECT_EQ(FolderPart(Path), Expected) << Path;
}

TEST(LowerCase, LowersEveryScriptButKeepsDistinctLetters)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"IMG_0001.JPG", "img_0001.jpg"},
        {"ÄÖÜ.JPG", "äöü.jpg"},
        {"ΟΔΟΣ", "οδος"},
        {"ＡＢＣ", "ａｂｃ"},
        {"ß", "ß"},
        {"アあｱ", "アあｱ"},
        {"", ""},
        {"A\xff", "a\xEF\xBF\xBD"},
    };
    for (const auto& [Text, Expected] : Cases)
        EXPECT_EQ(LowerCase(Text), Expected) << Text;
}

TEST(ShowableText, ReplacesEachInvalidSequence)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"plain/写真.jpg", "plain/写真.jpg"},
        {"bad\xff.jpg", "bad\xEF\xBF\xBD.jpg"},
        {"\xe5\x86", "\xEF\xBF\xBD"},
        {"\xe5\x86/x", "\xEF\xBF\xBD/x"},
        {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [Bytes, Expected] : Cases)
        EXPECT_EQ(ShowableText(Bytes), Expected) << Bytes;
}

}
