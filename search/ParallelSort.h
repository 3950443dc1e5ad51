#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// Work shared out over threads that live only for one call, for the picture
// list's sort. Header only, as both are templates.

// Runs task(0) .. task(tasks - 1), each once, on up to threads threads, the
// calling one included, and returns when all have run. task must not throw.
// Threads that cannot be started leave their share to the others.
template <class F>
void RunParallel(int threads, std::size_t tasks, const F& task)
{
    std::atomic<std::size_t> next{0};
    const auto loop = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < tasks;)
            task(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads && static_cast<std::size_t>(t) < tasks; ++t) {
        try {
            pool.emplace_back(loop);
        } catch (const std::system_error&) {
            break;
        }
    }
    loop();
    for (std::thread& thread : pool)
        thread.join();
}

// Sorts items by less on up to threads threads: parts of at least 512 items
// sorted side by side, each by sortPart(first, last) (which must give the
// order std::sort by less gives and must not throw), then merged pairwise, each
// merge split at points found by a halving search so that every thread has a
// share of it. less must be a strict weak order and must not throw. When it is
// a total order (no two items equivalent), the result is the one std::sort
// gives, whatever the number of threads; equivalent items may come in any
// order. The merges need a second array as large as items, made once the parts
// are sorted, so that it never adds to what sortPart needs; without room for it
// (std::bad_alloc), the parts are merged in place on the calling thread.
template <class T, class Less, class SortPart>
void ParallelSort(std::vector<T>& items, int threads, const Less& less, const SortPart& sortPart)
{
    constexpr std::size_t kMinPart = 512;
    const std::size_t size = items.size();
    const std::size_t parts = std::min<std::size_t>(threads > 0 ? threads : 1, size / kMinPart);
    if (parts < 2) {
        sortPart(items.data(), items.data() + size);
        return;
    }

    std::vector<std::size_t> bounds;
    for (std::size_t k = 0; k <= parts; ++k)
        bounds.push_back(size * k / parts);
    RunParallel(threads, parts,
                [&](std::size_t k) { sortPart(items.data() + bounds[k], items.data() + bounds[k + 1]); });
    std::vector<T> other;
    try {
        other.resize(size);
    } catch (const std::bad_alloc&) {
        for (std::size_t k = 2; k <= parts; ++k)
            std::inplace_merge(items.begin(), items.begin() + bounds[k - 1], items.begin() + bounds[k], less);
        return;
    }
    T* in = items.data();
    T* out = other.data();

    // Merges in[A0, A1) with in[B0, B1) into out from Target on.
    struct TMerge {
        std::size_t A0, A1, B0, B1, Target;
    };
    while (bounds.size() > 2) {
        std::vector<TMerge> merges;
        std::vector<std::size_t> next;
        const std::size_t pairs = (bounds.size() - 1) / 2;
        const std::size_t split = std::max<std::size_t>(1, static_cast<std::size_t>(threads) / pairs);
        for (std::size_t j = 0; j + 2 < bounds.size(); j += 2) {
            const std::size_t a0 = bounds[j], a1 = bounds[j + 1], b1 = bounds[j + 2];
            std::size_t fromA = a0, fromB = a1;
            for (std::size_t s = 1; s <= split; ++s) {
                std::size_t toA = a1, toB = b1;
                if (s < split) {
                    toA = a0 + (a1 - a0) * s / split;
                    toB = (toA < a1) ? static_cast<std::size_t>(std::lower_bound(in + a1, in + b1, in[toA], less) - in)
                                     : b1;
                    toB = std::max(toB, fromB);
                }
                merges.push_back(TMerge{fromA, toA, fromB, toB, fromA + (fromB - a1)});
                fromA = toA;
                fromB = toB;
            }
            next.push_back(a0);
        }
        if ((bounds.size() - 1) % 2 == 1) {
            const std::size_t last = bounds[bounds.size() - 2];
            merges.push_back(TMerge{last, size, size, size, last});
            next.push_back(last);
        }
        next.push_back(size);
        RunParallel(threads, merges.size(), [&](std::size_t m) {
            const TMerge& merge = merges[m];
            std::merge(in + merge.A0, in + merge.A1, in + merge.B0, in + merge.B1, out + merge.Target, less);
        });
        std::swap(in, out);
        bounds.swap(next);
    }
    if (in != items.data())
        items.swap(other);
}

// The same with std::sort for the parts.
template <class T, class Less>
void ParallelSort(std::vector<T>& items, int threads, const Less& less)
{
    ParallelSort(items, threads, less, [&less](T* first, T* last) { std::sort(first, last, less); });
}
