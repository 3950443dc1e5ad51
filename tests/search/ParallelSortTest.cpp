#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

#include "ParallelSort.h"

namespace {

// An item whose key repeats a lot; its number makes the order total.
struct TItem {
    uint32_t Key;
    uint32_t Number;
    friend bool operator==(const TItem&, const TItem&) = default;
};

bool ByKey(const TItem& a, const TItem& b)
{
    return a.Key < b.Key;
}

bool ByKeyThenNumber(const TItem& a, const TItem& b)
{
    return a.Key != b.Key ? a.Key < b.Key : a.Number < b.Number;
}

std::vector<TItem> RandomItems(std::size_t count, uint32_t keys)
{
    std::mt19937 random(static_cast<uint32_t>(count));
    std::vector<TItem> items(count);
    for (std::size_t i = 0; i < count; ++i)
        items[i] = {static_cast<uint32_t>(random() % keys), static_cast<uint32_t>(i)};
    return items;
}

constexpr int kThreadCounts[] = {1, 2, 3, 4, 7, 16};
constexpr std::size_t kSizes[] = {0, 1, 511, 1024, 1025, 4099, 100003};

TEST(ParallelSort, GivesTheOrderOfOneSortOnEveryNumberOfThreads)
{
    for (const std::size_t size : kSizes) {
        std::vector<TItem> expected = RandomItems(size, 1u << 30);
        std::sort(expected.begin(), expected.end(), ByKeyThenNumber);
        for (const int threads : kThreadCounts) {
            std::vector<TItem> items = RandomItems(size, 1u << 30);
            ParallelSort(items, threads, ByKeyThenNumber);
            EXPECT_EQ(items, expected) << size << " items, " << threads << " threads";
        }
    }
}

// Few keys, many items for each: with the number of the item as the last key
// the order is total, and equal keys keep the order they came in.
TEST(ParallelSort, ATotalOrderMakesEqualKeysComeOutAsTheyCameIn)
{
    for (const int threads : kThreadCounts) {
        std::vector<TItem> items = RandomItems(50000, 7);
        std::vector<TItem> expected = items;
        std::stable_sort(expected.begin(), expected.end(), ByKey);
        ParallelSort(items, threads, ByKeyThenNumber);
        EXPECT_EQ(items, expected) << threads << " threads";
    }
}

// Without a total order equal items may change places, yet every item is
// there once and the keys are in order.
TEST(ParallelSort, KeepsEveryItemWhenKeysRepeat)
{
    for (const int threads : kThreadCounts) {
        std::vector<TItem> items = RandomItems(30011, 5);
        ParallelSort(items, threads, ByKey);
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), ByKey)) << threads << " threads";
        std::sort(items.begin(), items.end(), [](const TItem& a, const TItem& b) { return a.Number < b.Number; });
        for (std::size_t i = 0; i < items.size(); ++i)
            ASSERT_EQ(items[i].Number, i) << threads << " threads";
    }
}

TEST(RunParallel, RunsEveryTaskOnce)
{
    for (const int threads : kThreadCounts) {
        for (const std::size_t tasks : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{1000}}) {
            std::vector<std::atomic<int>> runs(tasks);
            RunParallel(threads, tasks, [&](std::size_t i) { runs[i].fetch_add(1); });
            for (std::size_t i = 0; i < tasks; ++i)
                ASSERT_EQ(runs[i].load(), 1) << threads << " threads, task " << i << " of " << tasks;
        }
    }
}

}  // namespace
