#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// Back-to-back storage for many small texts, so that a list of a million paths
// costs their bytes and little else. Stored texts keep their address until Clear
// or the arena's end. Not thread-safe.
class TTextArena {
public:
    // Copies size bytes and returns the address of the copy.
    const char* Store(const char* bytes, std::size_t size);

    // Calls visit(begin, size) for every block with the bytes stored in it, in
    // no particular order; texts of at least one byte lie back to back in a block.
    template <class F>
    void ForEachBlock(const F& visit) const
    {
        for (std::size_t i = 0; i < FBlocks.size(); ++i)
            visit(static_cast<const char*>(FBlocks[i].get()), FUsed[i]);
    }

    // Frees every stored text.
    void Clear();

private:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    std::vector<std::unique_ptr<char[]>> FBlocks;
    std::vector<std::size_t> FUsed;
    char* FNext = nullptr;
    std::size_t FLeft = 0;
    std::size_t FCurrent = 0;
};
