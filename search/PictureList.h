#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The pictures of one show, in locale-aware order ignoring case, without
// duplicates.
//
// Each entry has two texts:
// - Path: the folder as walked, then the file name lower-cased (LowerCase), both
//   made showable (ShowableText: a name that is not UTF-8 read as CP932, bytes
//   that are neither shown as U+FFFD). It is what the user sees, and the order
//   and the equality of entries are those of this text with case ignored.
// - DiskPath: the same folder and the name as found on disk, byte for byte. Names
//   are case-sensitive on Linux, so every file access uses this one.
//
// Two entries are equal when their paths lower-cased are the same text (exactly;
// kana, width forms and ß stay distinct). Where a name holds bytes that are not
// UTF-8, those bytes themselves take part too (only ASCII letters that stand
// alone count without case), so that two different files that merely look the
// same are both kept.
//
// Life cycle: the search thread calls Add for every picture found, then Finish,
// which sorts the entries and drops every one equal to an earlier-added one (the
// first one found stays). The list is sorted only after Finish. Only then does
// the search thread raise its finished flag, and the user-interface thread reads
// and deletes entries only after it has seen that flag: no lock stands between
// the two threads (the lock inside guards only the hand-over of chunks).
//
// Work: the names are lower-cased and given their sort keys in chunks of
// ChunkSize, by helper threads of the list's own while the walk goes on, and
// sorted in parallel parts that are then merged. The result does not depend on
// the number of threads: the order is a total one (keys, then the texts, then the
// order of the additions). Helper threads exist only between the first full
// chunk and the end of Finish; only the thread that calls Add and Finish touches
// the list's entries outside the chunks it hands over.
class TPictureList {
public:
    // Entries per chunk of work handed to a helper thread.
    static constexpr uint32_t ChunkSize = 1024;

    // Where the time of the last Finish went, and of the work done for Add, in
    // seconds of wall time; for the benchmark.
    struct TFigures {
        int Workers = 1;                   // threads that lower-case and key names, the adding one included
        double KeySeconds = 0;             // lower-casing and sort keys, summed over all threads
        double KeySecondsWhileAdding = 0;  // the part of it done by the adding thread inside Add
        double KeyWaitSeconds = 0;         // in Finish, until the last chunk had its keys
        double SortSeconds = 0;            // in Finish, the sort
        double UniqueSeconds = 0;          // in Finish, dropping duplicates and laying out the result
    };

    // An empty list ordered by ICU's collator for locale (nullptr: the default
    // locale, or ICU's root order when that is C or POSIX). workers is the number
    // of threads that share the work, the adding one included; 0 takes as many as
    // the process has cores to run on. Throws EPexaroError when ICU cannot provide
    // a collator.
    explicit TPictureList(const char* locale = nullptr, int workers = 0);

    // Waits for the helper threads, if Finish was never called.
    ~TPictureList();
    TPictureList(const TPictureList&) = delete;
    TPictureList& operator=(const TPictureList&) = delete;

    // Says that every folder added from now on begins with folder (as walked,
    // ending in "/"), as those of a walk from there do. What all paths share is
    // then left out of their sort keys, up to its last "/", so that the keys
    // are quicker to make and to compare: the collator orders texts with the
    // same beginning by what follows it, so the order stays the same. Does
    // nothing once entries were added, for an empty folder, or for a locale that
    // compares accents from the end of the text (French of Canada), where a
    // shared beginning can change the order. Afterwards Add throws
    // std::logic_error for a folder that does not begin with folder.
    void SetSharedFolder(const std::string& folder);

    // Adds the file name, as found on disk, in folder, as walked (empty, or ending
    // in "/"). Until Finish the entries are in the order of their additions.
    // Throws std::logic_error after Finish.
    void Add(const std::string& folder, const std::string& name);

    // Waits until every name has its key, sorts (O(n log n)), drops the
    // duplicates, ends the helper threads and frees what only sorting needed. A
    // second call does nothing. When a helper failed (out of memory), the names it
    // had not done yet are left out and its error is thrown once the list is
    // complete and finished.
    void Finish();

    // True once Finish has run.
    bool Finished() const;

    // The number of entries.
    int Count() const;

    // The showable, lower-cased path of entry index (0 ≤ index < Count(), else
    // std::out_of_range).
    std::string Path(int index) const;

    // The path of entry index as on disk, for opening the file (same range rule).
    std::string DiskPath(int index) const;

    // Whether entries a and b lie in the same folder: their disk paths' folder
    // parts are the same text, compared exactly (same range rule). Compares the
    // folders the list stores, so no path is built; O(1) for entries added
    // from one visit of their folder, as a walk adds them.
    bool SameFolder(int a, int b) const;

    // Removes entry index; the later ones move up by one (same range rule).
    void Delete(int index);

    // The figures of the work done so far.
    const TFigures& Figures() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};
