#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

private:
    UCollator* FCollator;
    TTextArena FRecords;
    std::u16string FText;
    std::vector<uint8_t> FRecord;
    std::size_t FRecordSize = 0;
};
