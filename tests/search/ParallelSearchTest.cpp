#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "PictureList.h"
#include "TempFolder.h"
#include "U_Thread.h"

namespace {

// The list as text: shown path and path on disk of every entry, in order.
std::string Listing(const std::string& Root, int Workers)
{
    TPictureList List("ja_JP", Workers);
    TMyThread Thread(true, &List, Root);
    Thread.Execute();
    EXPECT_TRUE(Thread.SearchDone());
    std::string Result;
    for (int i = 0; i < List.Count(); ++i)
        Result += List.Path(i) + "\t" + List.DiskPath(i) + "\n";
    return Result;
}

// A small photo collection: camera names in both cases, Japanese folders and
// names, names and folders that differ only in case (the first one found must
// stay), width forms and ß that must not merge, a name that is not UTF-8. More
// than a few chunks, so that helpers, the parallel sort and its merges all work.
TEST(ParallelSearch, GivesTheSameListAsOneThread)
{
    static const char* const Folders[] = {"2019/",  "2019/京都/",   "2019/kyoto/",    "2019/Kyoto/",
                                          "写真/",  "写真/運動会/", "DCIM/100CANON/", "dcim/100canon/",
                                          "ｱﾙﾊﾞﾑ/", "アルバム/",    "Straße/",        ""};
    static const char* const Patterns[] = {"IMG_%04d.JPG", "img_%04d.jpg",   "DSC_%04d.Jpg", "写真_%04d.jpg",
                                           "ﾊﾟﾉﾗﾏ%d.JPG",  "パノラマ%d.jpg", "Scan%04d.BMP", "ß%d.jpg",
                                           "ss%d.JPG",     "clip%d.MOV",     "photo%d.jpeg", "bad\xff%d.jpg"};
    TTempFolder Tree;
    std::mt19937 Random(17);
    for (int i = 0; i < 4000; ++i) {
        char Name[64];
        std::snprintf(Name, sizeof Name, Patterns[Random() % std::size(Patterns)], i % 1500);
        const std::string Folder = Folders[Random() % std::size(Folders)];
        Tree.MakeFile(Folder + Name);
        if (i % 50 == 0) {
            std::string Twin = Name;
            for (char& c : Twin)
                c = (c >= 'a' && c <= 'z')   ? static_cast<char>(c - 32)
                    : (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32)
                                             : c;
            Tree.MakeFile(Folder + Twin);
        }
    }

    const std::string One = Listing(Tree.Text(), 1);
    ASSERT_GT(std::count(One.begin(), One.end(), '\n'), 3 * static_cast<long>(TPictureList::ChunkSize));
    for (int Workers : {2, 3, 8})
        EXPECT_TRUE(Listing(Tree.Text(), Workers) == One) << Workers << " workers";
}

}  // namespace
