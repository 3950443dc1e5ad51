#include "TextArena.h"

#include <cstring>

const char* TTextArena::Store(const char* bytes, std::size_t size)
{
    if (size == 0)
        return "";
    char* target;
    if (size > kBlockSize / 4) {
        // A long text gets a block of its own, so the current block keeps its space.
        FUsed.reserve(FBlocks.size() + 1);
        FBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        FUsed.push_back(size);
        target = FBlocks.back().get();
    } else {
        if (size > FLeft) {
            FUsed.reserve(FBlocks.size() + 1);
            FBlocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
            FUsed.push_back(0);
            FCurrent = FBlocks.size() - 1;
            FNext = FBlocks.back().get();
            FLeft = kBlockSize;
        }
        target = FNext;
        FNext += size;
        FLeft -= size;
        FUsed[FCurrent] += size;
    }
    std::memcpy(target, bytes, size);
    return target;
}

void TTextArena::Clear()
{
    FBlocks.clear();
    FBlocks.shrink_to_fit();
    FUsed.clear();
    FUsed.shrink_to_fit();
    FNext = nullptr;
    FLeft = 0;
    FCurrent = 0;
}
