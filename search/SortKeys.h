#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "TextArena.h"

struct UCollator;

// An ICU collator of the list's order, owned; not thread-safe, so each thread
// that makes keys has one of its own.
class TCollator {
public:
    // The collator of locale (nullptr: the default locale, or ICU's root order
    // when that is C or POSIX). Throws EPexaroError when ICU cannot provide one.
    explicit TCollator(const char* locale);

    // A copy for another thread. Throws EPexaroError when ICU cannot make one.
    TCollator Clone() const;

    UCollator* Get() const { return FCollator.get(); }

    // Whether the collator compares the accents from the end of the text
    // backwards (French of Canada).
    bool ComparesAccentsBackwards() const;

private:
    struct TClose {
        void operator()(UCollator* collator) const;
    };
    explicit TCollator(std::unique_ptr<UCollator, TClose> collator) : FCollator(std::move(collator)) {}

    std::unique_ptr<UCollator, TClose> FCollator;
};

// One thread's sort records: each is the number of an addition, then the ICU
// sort key of its text, which ends in its only zero byte, so that keys compare
// as C strings. Records stay where they are until Clear or the end of this
// object. Not thread-safe.
class TSortKeys {
public:
    // Keys are made with collator, which must outlive this object, or until
    // Clear, and serve no other thread meanwhile.
    explicit TSortKeys(UCollator* collator) : FCollator(collator) {}

    // Makes the record of addition order for the text folder + name (UTF-16),
    // to be kept by Keep. Throws EPexaroError when ICU gives no key.
    void Make(uint32_t order, std::u16string_view folder, std::u16string_view name);

    // Stores the record Make made last.
    void Keep();

    // Appends the address of every record kept, in no particular order.
    void AppendRecords(std::vector<const char*>& records) const;

    // Frees the records and the buffers and forgets the collator.
    void Clear();

    // The number of the addition a record is of.
    static uint32_t Order(const char* record);

    // The order of two records' keys: negative, zero or positive.
    static int Compare(const char* a, const char* b);

    // Sorts the records [begin, end) as std::sort by less would, where less
    // orders by the keys' bytes first (as Compare) and must not throw. Keys
    // share long beginnings (the folders' part of the path), which a sort that
    // compares whole keys reads again and again: this one compares eight bytes
    // of the keys at a time, held beside the records, and goes on past what a
    // group of records has in common only for that group. Records whose keys
    // are the same are put in order by less. Without room for the eight bytes
    // of every record (std::bad_alloc), std::sort does the work.
    template <class Less>
    static void Sort(const char** begin, const char** end, const Less& less);

private:
    template <class Less>
    static void SortFrom(const char** records, uint64_t* words, std::size_t size, std::size_t depth, int budget,
                         const Less& less);
    // Up to eight bytes of record's key from depth on, the first in the highest
    // byte, zero after the key's end.
    static uint64_t Word(const char* record, std::size_t depth);

    UCollator* FCollator;
    TTextArena FRecords;
    std::u16string FText;
    std::vector<uint8_t> FRecord;
    std::size_t FRecordSize = 0;
};

inline uint32_t TSortKeys::Order(const char* record)
{
    uint32_t order;
    std::memcpy(&order, record, sizeof order);
    return order;
}

inline int TSortKeys::Compare(const char* a, const char* b)
{
    return std::strcmp(a + sizeof(uint32_t), b + sizeof(uint32_t));
}

inline uint64_t TSortKeys::Word(const char* record, std::size_t depth)
{
    const auto* key = reinterpret_cast<const unsigned char*>(record + sizeof(uint32_t) + depth);
    uint64_t word = 0;
    int shift = 56;
    for (; shift >= 0 && *key != 0; shift -= 8, ++key)
        word |= static_cast<uint64_t>(*key) << shift;
    return word;
}

template <class Less>
void TSortKeys::Sort(const char** begin, const char** end, const Less& less)
{
    const auto size = static_cast<std::size_t>(end - begin);
    if (size < 2)
        return;
    std::unique_ptr<uint64_t[]> words(new (std::nothrow) uint64_t[size]);
    if (!words) {
        std::sort(begin, end, less);
        return;
    }
    for (std::size_t i = 0; i < size; ++i)
        words[i] = Word(begin[i], 0);
    // How many three-way splits may nest at one depth of the keys before
    // std::sort takes a part over, so that unlucky pivots cost no more than
    // O(n log n) for each eight bytes the keys share.
    int budget = 2;
    for (std::size_t n = size; n > 1; n /= 2)
        budget += 2;
    SortFrom(begin, words.get(), size, 0, budget, less);
}

// records and words hold size records whose keys agree in their first depth
// bytes, and the next eight bytes of each.
template <class Less>
void TSortKeys::SortFrom(const char** records, uint64_t* words, std::size_t size, std::size_t depth, int budget,
                         const Less& less)
{
    constexpr std::size_t kSmall = 16;
    for (;;) {
        if (size < 2)
            return;
        if (size <= kSmall || budget == 0) {
            std::sort(records, records + size, [depth, &less](const char* a, const char* b) {
                const int keys = std::strcmp(a + sizeof(uint32_t) + depth, b + sizeof(uint32_t) + depth);
                return keys != 0 ? keys < 0 : less(a, b);
            });
            return;
        }
        // The median of three words as the pivot, then a three-way split:
        // [0, lower) below it, [lower, upper) equal, [upper, size) above.
        const uint64_t first = words[0];
        const uint64_t middle = words[size / 2];
        const uint64_t last = words[size - 1];
        const uint64_t pivot = std::max(std::min(first, middle), std::min(std::max(first, middle), last));
        std::size_t lower = 0;
        std::size_t upper = size;
        for (std::size_t i = 0; i < upper;) {
            if (words[i] < pivot) {
                std::swap(words[i], words[lower]);
                std::swap(records[i], records[lower]);
                ++lower;
                ++i;
            } else if (words[i] > pivot) {
                --upper;
                std::swap(words[i], words[upper]);
                std::swap(records[i], records[upper]);
            } else {
                ++i;
            }
        }
        SortFrom(records, words, lower, depth, budget - 1, less);
        SortFrom(records + upper, words + upper, size - upper, depth, budget - 1, less);
        records += lower;
        words += lower;
        size = upper - lower;
        if ((pivot & 0xFF) == 0) {
            // The keys end inside these eight bytes: they are the same key.
            std::sort(records, records + size, less);
            return;
        }
        depth += 8;
        for (std::size_t i = 0; i < size; ++i)
            words[i] = Word(records[i], depth);
    }
}
