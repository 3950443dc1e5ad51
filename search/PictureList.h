#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TextArena.h"

struct UCollator;

// The pictures of one show, in locale-aware order ignoring case, without
// duplicates.
//
// Each entry has two texts:
// - Path: the folder as walked, then the file name lower-cased (LowerCase), both
//   made showable (bytes that are not UTF-8 shown as U+FFFD). It is what the user
//   sees, and the order and the equality of entries are those of this text with
//   case ignored.
// - DiskPath: the same folder and the name as found on disk, byte for byte. Names
//   are case-sensitive on Linux, so every file access uses this one.
//
// Two entries are equal when their paths lower-cased are the same text (exactly;
// kana, width forms and ß stay distinct). Where a path holds bytes that are not
// UTF-8, those bytes themselves take part, so that two different files that merely
// look the same are both kept.
//
// Life cycle: the search thread calls Add for every picture found, then Finish,
// which sorts the entries and drops every one equal to an earlier-added one (the
// first one found stays). The list is sorted only after Finish. Only then does
// the search thread raise its finished flag, and the user-interface thread reads
// and deletes entries only after it has seen that flag: the list takes no locks.
class TPictureList {
public:
    // An empty list ordered by ICU's collator for Locale (nullptr: the default
    // locale, or ICU's root order when that is C or POSIX). Throws EPexaroError
    // when ICU cannot provide a collator.
    explicit TPictureList(const char* Locale = nullptr);
    ~TPictureList();
    TPictureList(const TPictureList&) = delete;
    TPictureList& operator=(const TPictureList&) = delete;

    // Adds the file Name, as found on disk, in Folder, as walked (empty, or ending
    // in "/"). Until Finish the entries are in the order of their additions.
    // Throws std::logic_error after Finish.
    void Add(const std::string& Folder, const std::string& Name);

    // Sorts (one sort of ICU sort keys, O(n log n)), drops the duplicates and
    // frees what only sorting needed. A second call does nothing.
    void Finish();

    // True once Finish has run.
    bool Finished() const { return FFinished; }

    // The number of entries.
    int Count() const { return static_cast<int>(FEntries.size()); }

    // The showable, lower-cased path of entry Index (0 ≤ Index < Count(), else
    // std::out_of_range).
    std::string Path(int Index) const;

    // The path of entry Index as on disk, for opening the file (same range rule).
    std::string DiskPath(int Index) const;

    // Removes entry Index; the later ones move up by one (same range rule).
    void Delete(int Index);

private:
    struct TFolder {
        uint32_t Parent;
        uint32_t Identity;
        const char* Raw;
        const char* Shown;
        uint32_t RawSize;
        uint32_t ShownSize;
    };

    // Names holds the raw name, the lower-cased showable name and, for a name
    // that is not UTF-8, its identity text (lower-cased, other bytes kept).
    struct TEntry {
        const char* Names;
        const char* Key;
        uint32_t Folder;
        uint32_t RawSize;
        uint32_t LowerSize;
        uint32_t IdentitySize;
        uint32_t KeySize;
        uint32_t Order;
    };

    const TEntry& Entry(int Index) const;
    uint32_t FolderIndex(const std::string& Folder);
    uint32_t AddFolder(uint32_t Parent, const std::string& Segment);
    std::string Join(uint32_t Folder, bool Shown, const char* Name, std::size_t Size) const;
    static std::string_view NameIdentity(const TEntry& E);
    bool Less(const TEntry& A, const TEntry& B) const;
    bool SameIdentity(const TEntry& A, const TEntry& B) const;

    UCollator* FCollator = nullptr;
    bool FFinished = false;
    std::vector<TEntry> FEntries;
    std::vector<TFolder> FFolders;
    TTextArena FTexts;
    TTextArena FKeys;

    // Folders that are the same text lower-cased share one identity number.
    std::unordered_map<std::string, uint32_t> FIdentities;

    // The folder of the previous Add: the walk adds the files of one folder in a row.
    std::string FLastFolder;
    uint32_t FLastFolderIndex = 0;
    std::u16string FLastFolderLower;

    std::u16string FWide;
    std::u16string FLower;
    std::u16string FKeyText;
    std::string FLowerName;
    std::vector<uint8_t> FKeyBuffer;
};
