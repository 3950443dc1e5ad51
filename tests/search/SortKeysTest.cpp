#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ParallelSort.h"
#include "SortKeys.h"

namespace {

// Records laid out as TSortKeys keeps them: the number, then the key and its
// zero byte. The keys are made to be hard on a sort that reads eight bytes at a
// time: long shared beginnings of every length, keys that are the beginning of
// another, repeated keys, the byte 0xFF and the byte 0x01.
std::vector<std::string> MakeRecords(std::size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    const std::string alphabet = "\x01\x02\x05"
                                 "abc\x7F\x80\xFE\xFF";
    std::vector<std::string> prefixes;
    for (int i = 0; i < 40; ++i) {
        std::string prefix;
        const std::size_t length = random() % 40;
        for (std::size_t k = 0; k < length; ++k)
            prefix += alphabet[random() % alphabet.size()];
        prefixes.push_back(prefix);
    }
    std::vector<std::string> records;
    for (std::size_t i = 0; i < count; ++i) {
        std::string key = prefixes[random() % prefixes.size()];
        const std::size_t tail = random() % 12;
        for (std::size_t k = 0; k < tail; ++k)
            key += alphabet[random() % 3];
        const auto order = static_cast<uint32_t>(i);
        std::string record(reinterpret_cast<const char*>(&order), sizeof order);
        records.push_back(record + key + '\0');
    }
    return records;
}

// The list's kind of order: the key's bytes, then the number for equal keys.
bool ByKeyThenOrder(const char* a, const char* b)
{
    const int keys = TSortKeys::Compare(a, b);
    return keys != 0 ? keys < 0 : TSortKeys::Order(a) < TSortKeys::Order(b);
}

TEST(SortKeys, SortGivesTheOrderOfStdSort)
{
    for (const std::size_t size : {0, 1, 2, 17, 100, 5000, 60000}) {
        const std::vector<std::string> records = MakeRecords(size, static_cast<uint32_t>(size));
        std::vector<const char*> expected;
        for (const std::string& record : records)
            expected.push_back(record.data());
        std::vector<const char*> sorted = expected;
        std::reverse(sorted.begin(), sorted.end());
        std::sort(expected.begin(), expected.end(), ByKeyThenOrder);
        TSortKeys::Sort(sorted.data(), sorted.data() + sorted.size(), ByKeyThenOrder);
        EXPECT_EQ(sorted, expected) << size << " records";
    }
}

TEST(SortKeys, SortInTheParallelPartsGivesTheOrderOfStdSort)
{
    const std::vector<std::string> records = MakeRecords(40000, 7);
    std::vector<const char*> expected;
    for (const std::string& record : records)
        expected.push_back(record.data());
    std::sort(expected.begin(), expected.end(), ByKeyThenOrder);
    for (const int threads : {1, 2, 3, 8}) {
        std::vector<const char*> sorted;
        for (const std::string& record : records)
            sorted.push_back(record.data());
        ParallelSort(sorted, threads, ByKeyThenOrder,
                     [](const char** first, const char** last) { TSortKeys::Sort(first, last, ByKeyThenOrder); });
        EXPECT_EQ(sorted, expected) << threads << " threads";
    }
}

}  // namespace
