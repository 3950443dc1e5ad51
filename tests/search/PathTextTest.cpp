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
        {"IMG_0001.JPG", ".jpg", true}, {"img_0001.jpg", ".JPG", true},
        {"a.JpG", ".jpg", true},        {".bmp", ".bmp", true},
        {"x.BMP", ".bmp", true},        {"photo.jpeg", ".jpg", false},
        {"scan.png", ".jpg", false},    {"a.jpg.txt", ".jpg", false},
        {"a.txt.jpg", ".jpg", true},    {"jpg", ".jpg", false},
        {"a.jpg ", ".jpg", false},      {"/x.jpg/name", ".jpg", false},
        {"/x.y/name", "", true},        {"name", "", true},
        {"name.", ".", true},           {"/folder.d/b.JPG", ".jpg", true},
        {"写真.JPG", ".jpg", true},     {"写真.ＪＰＧ", ".jpg", false},
        {"a.ÄBC", ".äbc", true},        {"a.äbc", ".ÄBC", true},
        {"a.TIFF", ".tiff", true},      {"a.\xff", ".jpg", false},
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
        {"IMG\x83\x4C\x82\x60.JPG", "imgキａ.jpg"},
    };
    for (const auto& [Text, Expected] : Cases)
        EXPECT_EQ(LowerCase(Text), Expected) << Text;
}

// Names that are not UTF-8 were made on Japanese Windows: each part of the path
// is read as CP932 on its own, and only bytes that are neither show as U+FFFD.
TEST(ShowableText, ReadsPartsThatAreNotUtf8AsCp932)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"plain/写真.jpg", "plain/写真.jpg"},
        {"\x83\x4C\x83\x84\x83\x6D\x83\x93.jpg", "キヤノン.jpg"},
        {"写真/\x83\x4C\x83\x84\x83\x6D\x83\x93/\xB6\xD2\xD7.jpg", "写真/キヤノン/ｶﾒﾗ.jpg"},
        {"bad\xff.jpg", "bad\uFFFD.jpg"},
        {"A\x80"
         "B\x81 C",
         "A\uFFFDB\uFFFD C"},
        {"\x83/x", "\uFFFD/x"},
        {"\x85\x40.jpg", "\uFFFD.jpg"},
        {"\x83\x4C\x1A", "キ\x1A"},
        {"\xe5\x86/x", "蜀/x"},
    };
    for (const auto& [Bytes, Expected] : Cases)
        EXPECT_EQ(ShowableText(Bytes), Expected) << Bytes;
}

}  // namespace
