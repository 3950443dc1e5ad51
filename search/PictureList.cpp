#include "PictureList.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "IcuText.h"
#include "PathText.h"
#include "PexaroError.h"

namespace {

constexpr uint32_t NoFolder = std::numeric_limits<uint32_t>::max();

// The text by which equal entries are recognised: valid UTF-8 lower-cased, every
// invalid byte kept as it is.
std::string IdentityText(const std::string& Bytes)
{
    if (IsValidUtf8(Bytes.data(), Bytes.size()))
        return LowerCase(Bytes);
    std::string Result;
    const auto* Text = reinterpret_cast<const uint8_t*>(Bytes.data());
    const int32_t Length = static_cast<int32_t>(Bytes.size());
    int32_t Run = 0;
    int32_t i = 0;
    while (i < Length) {
        const int32_t Start = i;
        UChar32 c;
        U8_NEXT(Text, i, Length, c);
        if (c >= 0)
            continue;
        Result += LowerCase(Bytes.substr(Run, Start - Run));
        Result.append(Bytes, Start, i - Start);
        Run = i;
    }
    Result += LowerCase(Bytes.substr(Run));
    return Result;
}

uint32_t Size32(std::size_t Size)
{
    if (Size > std::numeric_limits<uint32_t>::max())
        throw EPexaroError("path too long");
    return static_cast<uint32_t>(Size);
}

}

TPictureList::TPictureList(const char* Locale)
{
    // ICU names the C and POSIX locales en_US_POSIX, whose collation orders ASCII
    // by code and makes long sort keys; a user who chose no language gets the
    // common order of all languages instead.
    if (Locale == nullptr && std::strcmp(uloc_getDefault(), "en_US_POSIX") == 0)
        Locale = "root";
    UErrorCode Error = U_ZERO_ERROR;
    FCollator = ucol_open(Locale, &Error);
    if (U_FAILURE(Error)) {
        ucol_close(FCollator);
        throw EPexaroError(std::string("no collator for the locale: ") + u_errorName(Error));
    }
    FFolders.push_back(TFolder{NoFolder, 0, "", "", 0, 0});
}

TPictureList::~TPictureList()
{
    ucol_close(FCollator);
}

void TPictureList::Add(const std::string& Folder, const std::string& Name)
{
    if (FFinished)
        throw std::logic_error("TPictureList::Add after Finish");
    const uint32_t FolderIndexOfName = FolderIndex(Folder);

    const bool Valid = Utf8ToUtf16(Name.data(), Name.size(), FWide);
    LowerUtf16(FWide, FLower);
    Utf16ToUtf8(FLower, FLowerName);

    // The key is that of the whole path lower-cased: the order is by folder first
    // only as far as the collator makes it so.
    FKeyText.assign(FLastFolderLower);
    FKeyText += FLower;
    if (FKeyBuffer.size() < 256)
        FKeyBuffer.resize(256);
    int32_t KeySize;
    for (;;) {
        KeySize = ucol_getSortKey(FCollator, FKeyText.data(), static_cast<int32_t>(FKeyText.size()),
                                  FKeyBuffer.data(), static_cast<int32_t>(FKeyBuffer.size()));
        if (KeySize <= 0)
            throw EPexaroError("no sort key for a path");
        if (static_cast<std::size_t>(KeySize) <= FKeyBuffer.size())
            break;
        FKeyBuffer.resize(KeySize);
    }

    std::string Names = Name + FLowerName;
    std::size_t IdentitySize = 0;
    if (!Valid) {
        const std::string Identity = IdentityText(Name);
        IdentitySize = Identity.size();
        Names += Identity;
    }

    TEntry Entry;
    Entry.Names = FTexts.Store(Names.data(), Names.size());
    Entry.Key = FKeys.Store(reinterpret_cast<const char*>(FKeyBuffer.data()), KeySize);
    Entry.Folder = FolderIndexOfName;
    Entry.RawSize = Size32(Name.size());
    Entry.LowerSize = Size32(FLowerName.size());
    Entry.IdentitySize = Size32(IdentitySize);
    Entry.KeySize = static_cast<uint32_t>(KeySize);
    Entry.Order = Size32(FEntries.size());
    FEntries.push_back(Entry);
}

uint32_t TPictureList::FolderIndex(const std::string& Folder)
{
    if (Folder == FLastFolder)
        return FLastFolderIndex;

    // Keep the folders the two paths share, up to their last common "/".
    std::size_t Common = 0;
    const std::size_t Shorter = std::min(Folder.size(), FLastFolder.size());
    for (std::size_t i = 0; i < Shorter && Folder[i] == FLastFolder[i]; ++i)
        if (Folder[i] == '/')
            Common = i + 1;

    uint32_t Index = FLastFolderIndex;
    for (std::size_t i = Common; i < FLastFolder.size();) {
        const std::size_t Slash = FLastFolder.find('/', i);
        i = (Slash == std::string::npos) ? FLastFolder.size() : Slash + 1;
        Index = FFolders[Index].Parent;
    }
    for (std::size_t i = Common; i < Folder.size();) {
        const std::size_t Slash = Folder.find('/', i);
        const std::size_t End = (Slash == std::string::npos) ? Folder.size() : Slash + 1;
        Index = AddFolder(Index, Folder.substr(i, End - i));
        i = End;
    }

    FLastFolder = Folder;
    FLastFolderIndex = Index;
    Utf8ToUtf16(Folder.data(), Folder.size(), FWide);
    LowerUtf16(FWide, FLastFolderLower);
    return Index;
}

uint32_t TPictureList::AddFolder(uint32_t Parent, const std::string& Segment)
{
    TFolder Folder;
    Folder.Parent = Parent;
    Folder.Raw = FTexts.Store(Segment.data(), Segment.size());
    Folder.RawSize = Size32(Segment.size());
    if (IsValidUtf8(Segment.data(), Segment.size())) {
        Folder.Shown = Folder.Raw;
        Folder.ShownSize = Folder.RawSize;
    } else {
        const std::string Shown = ShowableText(Segment);
        Folder.Shown = FTexts.Store(Shown.data(), Shown.size());
        Folder.ShownSize = Size32(Shown.size());
    }

    const uint32_t ParentIdentity = FFolders[Parent].Identity;
    std::string IdentityKey(reinterpret_cast<const char*>(&ParentIdentity), sizeof ParentIdentity);
    IdentityKey += IdentityText(Segment);
    const auto Found = FIdentities.try_emplace(std::move(IdentityKey), Size32(FIdentities.size() + 1));
    Folder.Identity = Found.first->second;

    FFolders.push_back(Folder);
    return Size32(FFolders.size() - 1);
}

std::string_view TPictureList::NameIdentity(const TEntry& E)
{
    if (E.IdentitySize != 0)
        return std::string_view(E.Names + E.RawSize + E.LowerSize, E.IdentitySize);
    return std::string_view(E.Names + E.RawSize, E.LowerSize);
}

bool TPictureList::Less(const TEntry& A, const TEntry& B) const
{
    const int Keys = std::memcmp(A.Key, B.Key, std::min(A.KeySize, B.KeySize));
    if (Keys != 0)
        return Keys < 0;
    if (A.KeySize != B.KeySize)
        return A.KeySize < B.KeySize;
    // Equal keys can still belong to different texts (ignorable characters,
    // replaced bytes); a fixed order among those keeps them apart.
    const uint32_t IdentityA = FFolders[A.Folder].Identity;
    const uint32_t IdentityB = FFolders[B.Folder].Identity;
    if (IdentityA != IdentityB)
        return IdentityA < IdentityB;
    const int Names = NameIdentity(A).compare(NameIdentity(B));
    if (Names != 0)
        return Names < 0;
    return A.Order < B.Order;
}

bool TPictureList::SameIdentity(const TEntry& A, const TEntry& B) const
{
    return FFolders[A.Folder].Identity == FFolders[B.Folder].Identity && NameIdentity(A) == NameIdentity(B);
}

void TPictureList::Finish()
{
    if (FFinished)
        return;
    std::sort(FEntries.begin(), FEntries.end(), [this](const TEntry& A, const TEntry& B) { return Less(A, B); });
    // Equal entries are now side by side, the first one found in front.
    const auto End = std::unique(FEntries.begin(), FEntries.end(),
                                 [this](const TEntry& A, const TEntry& B) { return SameIdentity(A, B); });
    FEntries.erase(End, FEntries.end());
    for (TEntry& Entry : FEntries) {
        Entry.Key = nullptr;
        Entry.KeySize = 0;
    }
    FKeys.Clear();
    std::unordered_map<std::string, uint32_t>().swap(FIdentities);
    FLastFolder.clear();
    FLastFolder.shrink_to_fit();
    FLastFolderLower.clear();
    FLastFolderLower.shrink_to_fit();
    FFinished = true;
}

const TPictureList::TEntry& TPictureList::Entry(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("picture index out of range");
    return FEntries[Index];
}

std::string TPictureList::Join(uint32_t Folder, bool Shown, const char* Name, std::size_t Size) const
{
    std::vector<const TFolder*> Chain;
    std::size_t Total = Size;
    for (uint32_t i = Folder; i != NoFolder; i = FFolders[i].Parent) {
        Chain.push_back(&FFolders[i]);
        Total += Shown ? FFolders[i].ShownSize : FFolders[i].RawSize;
    }
    std::string Result;
    Result.reserve(Total);
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
        if (Shown)
            Result.append((*It)->Shown, (*It)->ShownSize);
        else
            Result.append((*It)->Raw, (*It)->RawSize);
    }
    Result.append(Name, Size);
    return Result;
}

std::string TPictureList::Path(int Index) const
{
    const TEntry& E = Entry(Index);
    return Join(E.Folder, true, E.Names + E.RawSize, E.LowerSize);
}

std::string TPictureList::DiskPath(int Index) const
{
    const TEntry& E = Entry(Index);
    return Join(E.Folder, false, E.Names, E.RawSize);
}

void TPictureList::Delete(int Index)
{
    Entry(Index);
    FEntries.erase(FEntries.begin() + Index);
}
