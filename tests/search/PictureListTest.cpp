#include <gtest/gtest.h>

#include <unicode/ucol.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "PathText.h"
#include "PictureList.h"

namespace {

const char* const Locales[] = {"en_US", "ja_JP", "de_DE", "root"};

std::vector<std::string> Paths(const TPictureList& List)
{
    std::vector<std::string> Result;
    for (int i = 0; i < List.Count(); ++i)
        Result.push_back(List.Path(i));
    return Result;
}

std::vector<std::string> DiskPaths(const TPictureList& List)
{
    std::vector<std::string> Result;
    for (int i = 0; i < List.Count(); ++i)
        Result.push_back(List.DiskPath(i));
    return Result;
}

TEST(PictureList, IgnoresCaseOnlyWhenTellingEntriesApart)
{
    for (const char* Locale : Locales) {
        TPictureList List(Locale);
        for (const char* Name :
             {"A.jpg", "あ.jpg", "ア.jpg", "ｱ.jpg", "a.jpg", "ａ.jpg", "ß.jpg", "ss.jpg", "SS.JPG", "Ａ.JPG"})
            List.Add("/p/", Name);
        List.Finish();
        const std::vector<std::string> Found = Paths(List);
        ASSERT_EQ(List.Count(), 7) << Locale;
        for (const char* Name : {"あ.jpg", "ア.jpg", "ｱ.jpg", "a.jpg", "ａ.jpg", "ß.jpg", "ss.jpg"})
            EXPECT_EQ(std::count(Found.begin(), Found.end(), std::string("/p/") + Name), 1) << Locale << " " << Name;
        // The first one found stays: its name on disk is the one kept.
        const std::vector<std::string> OnDisk = DiskPaths(List);
        for (const char* Name : {"/p/A.jpg", "/p/ss.jpg", "/p/ａ.jpg"})
            EXPECT_EQ(std::count(OnDisk.begin(), OnDisk.end(), Name), 1) << Locale << " " << Name;
        for (const char* Name : {"/p/a.jpg", "/p/SS.JPG", "/p/Ａ.JPG"})
            EXPECT_EQ(std::count(OnDisk.begin(), OnDisk.end(), Name), 0) << Locale << " " << Name;
    }
}

TEST(PictureList, OrdersByLocaleIgnoringCase)
{
    const std::vector<std::pair<std::string, std::string>> Added = {
        {"/Beta/", "a.jpg"},   {"/写真/", "B.JPG"},   {"/alpha/", "x.jpg"},  {"/gamma/", "a.jpg"},
        {"/Gamma/", "B.JPG"},  {"/あ/", "c.jpg"},     {"/alpha/", "Y.jpg"},  {"/Zeta/", "a.jpg"},
        {"/alpha/", "あ.jpg"}, {"/alpha/", "か.jpg"}, {"/alpha/", "い.jpg"}, {"/カ/", "a.jpg"},
    };
    const std::vector<std::string> Expected = {
        "/alpha/x.jpg", "/alpha/y.jpg", "/alpha/あ.jpg", "/alpha/い.jpg", "/alpha/か.jpg", "/Beta/a.jpg",
        "/gamma/a.jpg", "/Gamma/b.jpg", "/Zeta/a.jpg",   "/あ/c.jpg",     "/カ/a.jpg",     "/写真/b.jpg",
    };
    for (const char* Locale : Locales) {
        TPictureList List(Locale);
        for (const auto& [Folder, Name] : Added)
            List.Add(Folder, Name);
        List.Finish();
        EXPECT_EQ(Paths(List), Expected) << Locale;
    }
}

TEST(PictureList, KeepsTheFolderAsWalkedAndTheNameAsFound)
{
    TPictureList List("en_US");
    List.Add("/Fotos/Trip/", "IMG_0001.JPG");
    List.Add("/Fotos/Trip/", "ÄRGER.Bmp");
    List.Add("", "Loose.JPG");
    List.Finish();
    EXPECT_EQ(Paths(List),
              (std::vector<std::string>{"/Fotos/Trip/ärger.bmp", "/Fotos/Trip/img_0001.jpg", "loose.jpg"}));
    EXPECT_EQ(DiskPaths(List),
              (std::vector<std::string>{"/Fotos/Trip/ÄRGER.Bmp", "/Fotos/Trip/IMG_0001.JPG", "Loose.JPG"}));
}

TEST(PictureList, DropsPathsThatDifferOnlyInCase)
{
    TPictureList List("en_US");
    List.Add("/r/A/", "x.jpg");
    List.Add("/r/Sub/", "Memo.JPG");
    List.Add("/r/a/", "X.JPG");
    List.Add("/r/Other/", "memo.jpg");
    List.Add("/r/A/", "X.jpg");
    List.Add("/r/A/deeper/", "y.jpg");
    List.Add("/r/a/DEEPER/", "Y.jpg");
    List.Finish();
    EXPECT_EQ(Paths(List),
              (std::vector<std::string>{"/r/A/deeper/y.jpg", "/r/A/x.jpg", "/r/Other/memo.jpg", "/r/Sub/memo.jpg"}));
    EXPECT_EQ(List.DiskPath(1), "/r/A/x.jpg");
}

// Names that are not UTF-8 show as CP932, bytes that are neither as U+FFFD; the
// bytes themselves tell files apart, case aside.
TEST(PictureList, ShowsNamesThatAreNotUtf8AsCp932AndKeepsThemForTheDisk)
{
    const std::string Canon = "\x83\x4C\x83\x84\x83\x6D\x83\x93";
    const std::vector<std::pair<std::string, std::string>> Added = {
        {"/p/", Canon + ".JPG"},
        {"/p/", Canon + ".jpg"},  // the same name but for case: dropped
        {"/p/", "キヤノン.jpg"},  // the same look in UTF-8: another file
        {"/p/", "\x83\x41.jpg"},  // ア: its second byte is "A" ...
        {"/p/", "\x83\x61.jpg"},  // ... and ヂ's "a", yet they differ
        {"/p/", "\x87\x54.jpg"},  // Ⅰ, which CP932 also has ...
        {"/p/", "\xFA\x4A.jpg"},  // ... at another place
        {"/p/", "bad\xff.JPG"},
        {"/p/", "bad\xfe.jpg"},           // neither UTF-8 nor CP932, as the one before
        {"/p/", "BAD\xff.jpg"},           // the first one but for case: dropped
        {"/\x8E\xCA\x90\x5E/", "A.jpg"},  // 写真 in CP932
        {"/p\xff/", "a.jpg"},
    };
    const std::multiset<std::string> Shown = {
        "/p/キヤノン.jpg", "/p/キヤノン.jpg",  "/p/ア.jpg",        "/p/ヂ.jpg",   "/p/ⅰ.jpg",
        "/p/ⅰ.jpg",        "/p/bad\uFFFD.jpg", "/p/bad\uFFFD.jpg", "/写真/a.jpg", "/p\uFFFD/a.jpg",
    };
    for (const char* Locale : Locales) {
        TPictureList List(Locale);
        for (const auto& [Folder, Name] : Added)
            List.Add(Folder, Name);
        List.Finish();
        const std::vector<std::string> Found = Paths(List);
        EXPECT_EQ(std::multiset<std::string>(Found.begin(), Found.end()), Shown) << Locale;
        // The first one found stays.
        const std::vector<std::string> OnDisk = DiskPaths(List);
        for (const auto& [Folder, Name] : Added) {
            const bool Dropped = Name == Canon + ".jpg" || Name == "BAD\xff.jpg";
            EXPECT_EQ(std::count(OnDisk.begin(), OnDisk.end(), Folder + Name), Dropped ? 0 : 1)
                << Locale << " " << Name;
        }
    }
}

TEST(PictureList, DeletesByIndexAndGuardsItsRange)
{
    TPictureList List("en_US");
    for (const char* Name : {"c.jpg", "a.jpg", "b.jpg"})
        List.Add("/p/", Name);
    List.Finish();
    List.Delete(1);
    EXPECT_EQ(Paths(List), (std::vector<std::string>{"/p/a.jpg", "/p/c.jpg"}));
    EXPECT_THROW(List.Delete(2), std::out_of_range);
    EXPECT_THROW(List.Path(-1), std::out_of_range);
    EXPECT_THROW(List.DiskPath(2), std::out_of_range);
    EXPECT_THROW(List.Add("/p/", "d.jpg"), std::logic_error);
    List.Finish();
    EXPECT_EQ(List.Count(), 2);
}

// The list sorts once at the end; the result must be the one that inserting each
// path at its sorted place, skipping equal ones, would give.
TEST(PictureList, MatchesSortedInsertionOnRandomNames)
{
    const char* const Pieces[] = {"a",  "A",  "b",  "B", "é",  "É", "e", "ß", "ss",
                                  "SS", "あ", "ア", "ｱ", "写", "-", " ", "1"};
    const char* const Folders[] = {"/r/", "/r/X/", "/r/x/", "/R/", "/r/é/", "/r/É/"};
    std::mt19937 Random(7);
    UErrorCode Error = U_ZERO_ERROR;
    UCollator* Collator = ucol_open("en_US", &Error);
    ASSERT_TRUE(U_SUCCESS(Error));

    TPictureList List("en_US");
    std::map<std::string, std::string> FirstByIdentity;
    for (int i = 0; i < 3000; ++i) {
        std::string Name;
        const int Length = 1 + static_cast<int>(Random() % 3);
        for (int j = 0; j < Length; ++j)
            Name += Pieces[Random() % std::size(Pieces)];
        Name += (Random() % 2) ? ".jpg" : ".JPG";
        const std::string Folder = Folders[Random() % std::size(Folders)];
        List.Add(Folder, Name);
        FirstByIdentity.try_emplace(LowerCase(Folder + Name), Folder + Name);
    }
    List.Finish();

    ASSERT_EQ(List.Count(), static_cast<int>(FirstByIdentity.size()));
    for (int i = 0; i < List.Count(); ++i) {
        EXPECT_EQ(List.DiskPath(i), FirstByIdentity.at(LowerCase(List.Path(i))));
        if (i > 0) {
            const std::string Previous = LowerCase(List.Path(i - 1));
            const std::string Current = LowerCase(List.Path(i));
            EXPECT_NE(ucol_strcollUTF8(Collator, Previous.data(), -1, Current.data(), -1, &Error), UCOL_GREATER)
                << Previous << " / " << Current;
        }
    }
    ucol_close(Collator);
}

}  // namespace

namespace {

// The same additions to a list told the folder they share and to one not told.
TEST(PictureList, ASharedFolderLeavesTheListAsItIs)
{
    const std::vector<std::string> Roots = {"/Ο ΔΡΟΜΟΣ/写真/", "/p/", "/"};
    const std::vector<std::string> Folders = {"",       "a/",   "a b/", "ab/", "a-b/", "A/",
                                              "ÉTÉ/",   "ete/", "12/",  "2/",  "ー/",  "\x8e\xca\x90\x5e/",
                                              "ΣΑΣ/x/", "a/b/"};
    const std::vector<std::string> Names = {"a.jpg",     "A.JPG",        "ー.jpg", "\u0301a.jpg", "Ι.jpg",  "IMG_1.JPG",
                                            "img_1.jpg", "é.jpg",        "e.jpg",  " x.jpg",      "_x.jpg", "10.jpg",
                                            "9.jpg",     "\x83\x41.jpg", "ﾊﾟ.JPG", "ß.jpg",       "ss.jpg"};
    for (const char* Locale :
         {"root", "en_US", "ja_JP", "tr_TR", "fr_CA", "el_GR", "de@colAlternate=shifted", "en@colNumeric=yes"}) {
        for (const std::string& Root : Roots) {
            TPictureList Told(Locale);
            TPictureList NotTold(Locale);
            Told.SetSharedFolder(Root);
            for (const std::string& Folder : Folders)
                for (const std::string& Name : Names) {
                    Told.Add(Root + Folder, Name);
                    NotTold.Add(Root + Folder, Name);
                }
            Told.Finish();
            NotTold.Finish();
            EXPECT_EQ(Paths(Told), Paths(NotTold)) << Locale << " " << Root;
            EXPECT_EQ(DiskPaths(Told), DiskPaths(NotTold)) << Locale << " " << Root;
        }
    }
}

TEST(PictureList, TakesTheSharedFolderOnlyBeforeTheFirstAddition)
{
    TPictureList Told;
    Told.SetSharedFolder("/p/");
    Told.Add("/p/q/", "a.jpg");
    EXPECT_THROW(Told.Add("/other/", "b.jpg"), std::logic_error);

    TPictureList Late;
    Late.Add("/p/", "a.jpg");
    Late.SetSharedFolder("/p/");
    Late.Add("/other/", "b.jpg");
    Late.Finish();
    EXPECT_EQ(Paths(Late), (std::vector<std::string>{"/other/b.jpg", "/p/a.jpg"}));
}

}  // namespace
