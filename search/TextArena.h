#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// Back-to-back storage for many small texts, so that a list of a million paths
// costs their bytes and little else. Stored texts keep their address until Clear
// or the arena's end. Not thread-safe.
class TTextArena {
public:
    // Copies Size bytes and returns the address of the copy.
    const char* Store(const char* Bytes, std::size_t Size);

    // Frees every stored text.
    void Clear();

private:
    static constexpr std::size_t BlockSize = 64 * 1024;

    std::vector<std::unique_ptr<char[]>> FBlocks;
    char* FNext = nullptr;
    std::size_t FLeft = 0;
};
