#include "TextArena.h"

#include <cstring>

const char* TTextArena::Store(const char* Bytes, std::size_t Size)
{
    if (Size == 0)
        return "";
    char* Target;
    if (Size > BlockSize / 4) {
        // A long text gets a block of its own, so the current block keeps its space.
        FUsed.reserve(FBlocks.size() + 1);
        FBlocks.push_back(std::make_unique_for_overwrite<char[]>(Size));
        FUsed.push_back(Size);
        Target = FBlocks.back().get();
    } else {
        if (Size > FLeft) {
            FUsed.reserve(FBlocks.size() + 1);
            FBlocks.push_back(std::make_unique_for_overwrite<char[]>(BlockSize));
            FUsed.push_back(0);
            FCurrent = FBlocks.size() - 1;
            FNext = FBlocks.back().get();
            FLeft = BlockSize;
        }
        Target = FNext;
        FNext += Size;
        FLeft -= Size;
        FUsed[FCurrent] += Size;
    }
    std::memcpy(Target, Bytes, Size);
    return Target;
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
