#include "PictureList.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "IcuText.h"
#include "PathText.h"
#include "PexaroError.h"

namespace {

constexpr uint32_t NoFolder = std::numeric_limits<uint32_t>::max();

// CP932's two-byte characters as ICU's converter reads them: a lead byte and a
// byte of the trail range form one character, even an unassigned one.
bool IsCp932Lead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
bool IsCp932Trail(unsigned char c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// The text by which equal entries are recognised. Valid UTF-8: the text
// lower-cased. Any other: the shown text lower-cased, then a zero byte (no name
// holds one) and the bytes themselves with the ASCII letters that are
// characters of their own lower-cased. So IMG.JPG and img.jpg written in CP932
// are one picture, while different bytes that show alike (CP932 maps some
// characters twice, and any bytes that are neither show as U+FFFD) stay apart.
std::string IdentityText(const std::string& Bytes)
{
    if (IsValidUtf8(Bytes.data(), Bytes.size()))
        return LowerCase(Bytes);
    std::string Result = LowerCase(Bytes);
    Result += '\0';
    const std::size_t Start = Result.size();
    Result += Bytes;
    for (std::size_t i = Start; i < Result.size(); ++i) {
        const auto c = static_cast<unsigned char>(Result[i]);
        if (IsCp932Lead(c) && i + 1 < Result.size() && IsCp932Trail(static_cast<unsigned char>(Result[i + 1])))
            ++i;
        else if (c >= 'A' && c <= 'Z')
            Result[i] = static_cast<char>(c - 'A' + 'a');
    }
    return Result;
}

double SecondsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// The cores this process may run on (a taskset counts), at least one.
int UsableCores()
{
    cpu_set_t Set;
    CPU_ZERO(&Set);
    if (sched_getaffinity(0, sizeof Set, &Set) != 0)
        return 1;
    return std::clamp(CPU_COUNT(&Set), 1, 64);
}

// Runs Task(0) .. Task(Tasks - 1) on up to Threads threads, the calling one
// included. Task must not throw. Threads that cannot be started leave their share
// to the others.
template <class F>
void RunParallel(int Threads, std::size_t Tasks, const F& Task)
{
    std::atomic<std::size_t> Next{0};
    const auto Loop = [&] {
        for (std::size_t i; (i = Next.fetch_add(1, std::memory_order_relaxed)) < Tasks;)
            Task(i);
    };
    std::vector<std::thread> Pool;
    for (int t = 1; t < Threads && static_cast<std::size_t>(t) < Tasks; ++t) {
        try {
            Pool.emplace_back(Loop);
        } catch (const std::system_error&) {
            break;
        }
    }
    Loop();
    for (std::thread& Thread : Pool)
        Thread.join();
}

// A sort record: the number of the addition, then the ICU sort key, which ends
// in its only zero byte; so keys compare as C strings.
constexpr std::size_t OrderSize = sizeof(uint32_t);

uint32_t OrderOf(const char* Record)
{
    uint32_t Order;
    std::memcpy(&Order, Record, OrderSize);
    return Order;
}

int CompareKeys(const char* A, const char* B)
{
    return std::strcmp(A + OrderSize, B + OrderSize);
}

uint32_t Size32(std::size_t Size)
{
    if (Size > std::numeric_limits<uint32_t>::max())
        throw EPexaroError("path too long");
    return static_cast<uint32_t>(Size);
}

}  // namespace

TPictureList::TWorker::~TWorker()
{
    if (OwnsCollator)
        ucol_close(Collator);
}

TPictureList::TPictureList(const char* Locale, int Workers)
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
    FWorkers = Workers > 0 ? std::min(Workers, 64) : UsableCores();
    FFigures.Workers = FWorkers;
    FFolders.push_back(TFolder{NoFolder, 0, "", "", 0, 0});
    FWorkerState.push_back(std::make_unique<TWorker>());
    FWorkerState[0]->Collator = FCollator;
}

TPictureList::~TPictureList()
{
    StopHelpers();
    FWorkerState.clear();
    ucol_close(FCollator);
}

void TPictureList::Add(const std::string& Folder, const std::string& Name)
{
    if (FFinished)
        throw std::logic_error("TPictureList::Add after Finish");
    if (FAdded == std::numeric_limits<uint32_t>::max())
        throw EPexaroError("too many pictures");
    const uint32_t Index = FolderIndex(Folder);

    if (!FFilling) {
        auto Chunk = std::make_unique<TChunk>();
        Chunk->Base = FAdded;
        Chunk->Raw.reserve(ChunkSize);
        FChunks.push_back(std::move(Chunk));
        FFilling = true;
    }
    TChunk& Chunk = *FChunks.back();
    if (Chunk.Runs.empty() || Chunk.Runs.back().Folder != Index) {
        Chunk.Runs.push_back(TFolderRun{static_cast<uint32_t>(Chunk.Raw.size()), Index,
                                        Size32(Chunk.FolderTexts.size()), Size32(FLastFolderLower.size())});
        Chunk.FolderTexts += FLastFolderLower;
    }
    Chunk.Raw.push_back(TRawName{Size32(Chunk.RawNames.size()), Size32(Name.size()), Index});
    Chunk.RawNames += Name;
    ++FAdded;
    if (Chunk.Raw.size() == ChunkSize) {
        FFilling = false;
        HandOver(&Chunk);
    }
}

// Gives a full chunk to a helper, or keys it here when there are none or when
// they are behind (so that waiting chunks do not pile up).
void TPictureList::HandOver(TChunk* Chunk)
{
    if (FWorkers > 1 && !FHelpersTried)
        StartHelpers();
    TChunk* Own = Chunk;
    if (!FHelpers.empty()) {
        std::lock_guard Lock(FMutex);
        FQueue.push_back(Chunk);
        if (FQueue.size() > 2 * FHelpers.size()) {
            Own = FQueue.front();
            FQueue.pop_front();
        } else {
            Own = nullptr;
        }
    }
    if (!FHelpers.empty())
        FWork.notify_one();
    if (Own == nullptr)
        return;
    const double Before = FWorkerState[0]->Seconds;
    Process(*FWorkerState[0], *Own);
    FFigures.KeySecondsWhileAdding += FWorkerState[0]->Seconds - Before;
}

void TPictureList::StartHelpers()
{
    FHelpersTried = true;
    for (int i = 1; i < FWorkers; ++i) {
        try {
            auto Worker = std::make_unique<TWorker>();
            UErrorCode Error = U_ZERO_ERROR;
            Worker->Collator = ucol_clone(FCollator, &Error);
            Worker->OwnsCollator = Worker->Collator != nullptr;
            if (U_FAILURE(Error))
                break;
            TWorker& Own = *Worker;
            FWorkerState.push_back(std::move(Worker));
            FHelpers.emplace_back([this, &Own] { HelperLoop(Own); });
        } catch (const std::exception&) {
            // Fewer helpers only means slower keys.
            break;
        }
    }
}

void TPictureList::HelperLoop(TWorker& Worker)
{
    for (;;) {
        TChunk* Chunk;
        {
            std::unique_lock Lock(FMutex);
            FWork.wait(Lock, [this] { return !FQueue.empty() || FClosed; });
            if (FQueue.empty())
                return;
            Chunk = FQueue.front();
            FQueue.pop_front();
        }
        ProcessGuarded(Worker, *Chunk);
    }
}

void TPictureList::StopHelpers()
{
    {
        std::lock_guard Lock(FMutex);
        FClosed = true;
    }
    FWork.notify_all();
    for (std::thread& Helper : FHelpers)
        Helper.join();
    FHelpers.clear();
}

void TPictureList::ProcessGuarded(TWorker& Worker, TChunk& Chunk)
{
    try {
        Process(Worker, Chunk);
    } catch (...) {
        std::lock_guard Lock(FMutex);
        if (!FError)
            FError = std::current_exception();
    }
}

// Lower-cases the chunk's names and makes their sort records with the worker's
// own collator and storage. After a failure the names done so far are whole.
void TPictureList::Process(TWorker& W, TChunk& Chunk)
{
    const auto Start = std::chrono::steady_clock::now();
    struct TFreeRaw {
        TChunk& Chunk;
        ~TFreeRaw()
        {
            std::vector<TRawName>().swap(Chunk.Raw);
            std::string().swap(Chunk.RawNames);
            std::vector<TFolderRun>().swap(Chunk.Runs);
            std::u16string().swap(Chunk.FolderTexts);
        }
    } FreeRaw{Chunk};
    Chunk.Entries.reserve(Chunk.Raw.size());
    std::size_t Run = 0;
    for (std::size_t i = 0; i < Chunk.Raw.size(); ++i) {
        while (Run + 1 < Chunk.Runs.size() && Chunk.Runs[Run + 1].FirstName <= i)
            ++Run;
        const TRawName& Raw = Chunk.Raw[i];
        const char* Name = Chunk.RawNames.data() + Raw.Offset;

        const bool Valid = ShowableUtf16(Name, Raw.Size, W.Wide);
        LowerUtf16(W.Wide, W.Lower);
        Utf16ToUtf8(W.Lower, W.LowerName);

        // The key is that of the whole path lower-cased: the order is by folder
        // first only as far as the collator makes it so.
        W.KeyText.assign(Chunk.FolderTexts, Chunk.Runs[Run].Offset, Chunk.Runs[Run].Size);
        W.KeyText += W.Lower;
        if (W.Record.size() < OrderSize + 256)
            W.Record.resize(OrderSize + 256);
        int32_t KeySize;
        for (;;) {
            KeySize = ucol_getSortKey(W.Collator, W.KeyText.data(), static_cast<int32_t>(W.KeyText.size()),
                                      W.Record.data() + OrderSize, static_cast<int32_t>(W.Record.size() - OrderSize));
            if (KeySize <= 0)
                throw EPexaroError("no sort key for a path");
            if (static_cast<std::size_t>(KeySize) <= W.Record.size() - OrderSize)
                break;
            W.Record.resize(OrderSize + KeySize);
        }
        const uint32_t Order = Chunk.Base + static_cast<uint32_t>(i);
        std::memcpy(W.Record.data(), &Order, OrderSize);

        TEntry Entry;
        Entry.LowerIsRaw = std::string_view(Name, Raw.Size) == W.LowerName;
        W.Names.assign(Name, Raw.Size);
        std::size_t IdentitySize = 0;
        if (!Entry.LowerIsRaw) {
            W.Names += W.LowerName;
            if (!Valid) {
                const std::string Identity = IdentityText(std::string(Name, Raw.Size));
                IdentitySize = Identity.size();
                W.Names += Identity;
            }
        }
        if (IdentitySize >= (1U << 31))
            throw EPexaroError("path too long");
        Entry.Names = W.Texts.Store(W.Names.data(), W.Names.size());
        Entry.Folder = Raw.Folder;
        Entry.RawSize = Raw.Size;
        Entry.LowerSize = Size32(W.LowerName.size());
        Entry.IdentitySize = static_cast<uint32_t>(IdentitySize);
        // Finish finds the records by walking the key storage; each one has its
        // entry, as nothing after this can fail.
        W.Keys.Store(reinterpret_cast<const char*>(W.Record.data()), OrderSize + static_cast<std::size_t>(KeySize));
        Chunk.Entries.push_back(Entry);
    }
    W.Seconds += SecondsSince(Start);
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
    std::u16string Wide;
    ShowableUtf16(Folder.data(), Folder.size(), Wide);
    LowerUtf16(Wide, FLastFolderLower);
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
    if (E.LowerIsRaw)
        return std::string_view(E.Names, E.RawSize);
    if (E.IdentitySize != 0)
        return std::string_view(E.Names + E.RawSize + E.LowerSize, E.IdentitySize);
    return std::string_view(E.Names + E.RawSize, E.LowerSize);
}

const TPictureList::TEntry& TPictureList::Added(uint32_t Order) const
{
    return FChunks[Order / ChunkSize]->Entries[Order % ChunkSize];
}

bool TPictureList::Less(const char* A, const char* B) const
{
    const int Keys = CompareKeys(A, B);
    if (Keys != 0)
        return Keys < 0;
    // Equal keys can still belong to different texts (ignorable characters,
    // replaced bytes); a fixed order among those keeps them apart.
    const uint32_t OrderA = OrderOf(A);
    const uint32_t OrderB = OrderOf(B);
    const TEntry& EntryA = Added(OrderA);
    const TEntry& EntryB = Added(OrderB);
    const uint32_t IdentityA = FFolders[EntryA.Folder].Identity;
    const uint32_t IdentityB = FFolders[EntryB.Folder].Identity;
    if (IdentityA != IdentityB)
        return IdentityA < IdentityB;
    const int Names = NameIdentity(EntryA).compare(NameIdentity(EntryB));
    if (Names != 0)
        return Names < 0;
    return OrderA < OrderB;
}

bool TPictureList::SameIdentity(const char* A, const char* B) const
{
    // The same text lower-cased has the same key; the key is the quicker test.
    if (CompareKeys(A, B) != 0)
        return false;
    const TEntry& EntryA = Added(OrderOf(A));
    const TEntry& EntryB = Added(OrderOf(B));
    return FFolders[EntryA.Folder].Identity == FFolders[EntryB.Folder].Identity &&
           NameIdentity(EntryA) == NameIdentity(EntryB);
}

// Sorts the records: parts sorted side by side, then merged pairwise, each merge
// split at points found by a halving search so that every thread has a share.
// Less is a total order, so the result is that of one sort.
void TPictureList::Sort(std::vector<const char*>& Keys)
{
    const auto Compare = [this](const char* A, const char* B) { return Less(A, B); };
    const std::size_t Size = Keys.size();
    const std::size_t Parts = std::min<std::size_t>(FWorkers, Size / 512);
    std::vector<const char*> Other;
    if (Parts >= 2) {
        try {
            Other.resize(Size);
        } catch (const std::bad_alloc&) {
            // Without room to merge, one sort on this thread does.
        }
    }
    if (Other.empty()) {
        std::sort(Keys.begin(), Keys.end(), Compare);
        return;
    }

    std::vector<std::size_t> Bounds;
    for (std::size_t k = 0; k <= Parts; ++k)
        Bounds.push_back(Size * k / Parts);
    const char** In = Keys.data();
    const char** Out = Other.data();
    RunParallel(FWorkers, Parts, [&](std::size_t k) { std::sort(In + Bounds[k], In + Bounds[k + 1], Compare); });

    struct TMerge {
        std::size_t A0, A1, B0, B1, Target;
    };
    while (Bounds.size() > 2) {
        std::vector<TMerge> Merges;
        std::vector<std::size_t> Next;
        const std::size_t Pairs = (Bounds.size() - 1) / 2;
        const std::size_t Split = std::max<std::size_t>(1, FWorkers / Pairs);
        for (std::size_t j = 0; j + 2 < Bounds.size(); j += 2) {
            const std::size_t A0 = Bounds[j], A1 = Bounds[j + 1], B1 = Bounds[j + 2];
            std::size_t FromA = A0, FromB = A1;
            for (std::size_t s = 1; s <= Split; ++s) {
                std::size_t ToA = A1, ToB = B1;
                if (s < Split) {
                    ToA = A0 + (A1 - A0) * s / Split;
                    ToB = (ToA < A1)
                              ? static_cast<std::size_t>(std::lower_bound(In + A1, In + B1, In[ToA], Compare) - In)
                              : B1;
                    ToB = std::max(ToB, FromB);
                }
                Merges.push_back(TMerge{FromA, ToA, FromB, ToB, FromA + (FromB - A1)});
                FromA = ToA;
                FromB = ToB;
            }
            Next.push_back(A0);
        }
        if ((Bounds.size() - 1) % 2 == 1) {
            const std::size_t Last = Bounds[Bounds.size() - 2];
            Merges.push_back(TMerge{Last, Size, Size, Size, Last});
            Next.push_back(Last);
        }
        Next.push_back(Size);
        RunParallel(FWorkers, Merges.size(), [&](std::size_t m) {
            const TMerge& M = Merges[m];
            std::merge(In + M.A0, In + M.A1, In + M.B0, In + M.B1, Out + M.Target, Compare);
        });
        std::swap(In, Out);
        Bounds.swap(Next);
    }
    if (In != Keys.data())
        Keys.swap(Other);
}

void TPictureList::Finish()
{
    if (FFinished)
        return;
    if (FFilling) {
        FFilling = false;
        if (FHelpers.empty()) {
            ProcessGuarded(*FWorkerState[0], *FChunks.back());
        } else {
            {
                std::lock_guard Lock(FMutex);
                FQueue.push_back(FChunks.back().get());
            }
            FWork.notify_one();
        }
    }

    // This thread takes its share of what is left, then waits for the helpers.
    const auto Start = std::chrono::steady_clock::now();
    for (;;) {
        TChunk* Chunk;
        {
            std::lock_guard Lock(FMutex);
            if (FQueue.empty())
                break;
            Chunk = FQueue.front();
            FQueue.pop_front();
        }
        ProcessGuarded(*FWorkerState[0], *Chunk);
    }
    StopHelpers();
    FFigures.KeyWaitSeconds = SecondsSince(Start);
    FFigures.KeySeconds = 0;
    for (const auto& Worker : FWorkerState)
        FFigures.KeySeconds += Worker->Seconds;

    const auto Sorting = std::chrono::steady_clock::now();
    std::size_t Total = 0;
    for (const auto& Chunk : FChunks)
        Total += Chunk->Entries.size();
    std::vector<const char*> Keys;
    Keys.reserve(Total);
    for (const auto& Worker : FWorkerState)
        Worker->Keys.ForEachBlock([&Keys](const char* Begin, std::size_t Size) {
            for (const char* Record = Begin; Record < Begin + Size;)
                Record = Keys.emplace_back(Record) + OrderSize + std::strlen(Record + OrderSize) + 1;
        });
    Sort(Keys);
    FFigures.SortSeconds = SecondsSince(Sorting);

    // Equal entries are now side by side, the first one found in front.
    const auto Uniting = std::chrono::steady_clock::now();
    const auto End =
        std::unique(Keys.begin(), Keys.end(), [this](const char* A, const char* B) { return SameIdentity(A, B); });
    Keys.erase(End, Keys.end());
    FOrder.resize(Keys.size());
    for (std::size_t i = 0; i < Keys.size(); ++i)
        FOrder[i] = OrderOf(Keys[i]);
    std::vector<const char*>().swap(Keys);
    for (std::size_t i = 0; i < FWorkerState.size(); ++i) {
        TWorker& Worker = *FWorkerState[i];
        Worker.Keys.Clear();
        if (i > 0 && Worker.OwnsCollator) {
            ucol_close(Worker.Collator);
            Worker.OwnsCollator = false;
        }
        Worker.Collator = nullptr;
        std::u16string().swap(Worker.Wide);
        std::u16string().swap(Worker.Lower);
        std::u16string().swap(Worker.KeyText);
        std::string().swap(Worker.LowerName);
        std::string().swap(Worker.Names);
        std::vector<uint8_t>().swap(Worker.Record);
    }
    std::unordered_map<std::string, uint32_t>().swap(FIdentities);
    FLastFolder.clear();
    FLastFolder.shrink_to_fit();
    FLastFolderLower.clear();
    FLastFolderLower.shrink_to_fit();
    FFigures.UniqueSeconds = SecondsSince(Uniting);
    FFinished = true;

    std::exception_ptr Error;
    {
        std::lock_guard Lock(FMutex);
        std::swap(Error, FError);
    }
    if (Error)
        std::rethrow_exception(Error);
}

const TPictureList::TEntry& TPictureList::Entry(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("picture index out of range");
    return Added(FOrder[Index]);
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
    return Join(E.Folder, true, E.LowerIsRaw ? E.Names : E.Names + E.RawSize, E.LowerSize);
}

std::string TPictureList::DiskPath(int Index) const
{
    const TEntry& E = Entry(Index);
    return Join(E.Folder, false, E.Names, E.RawSize);
}

void TPictureList::Delete(int Index)
{
    Entry(Index);
    FOrder.erase(FOrder.begin() + Index);
}
