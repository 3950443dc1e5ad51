#include "PictureList.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "IcuText.h"
#include "NameText.h"
#include "ParallelSort.h"
#include "PexaroError.h"
#include "SortKeys.h"
#include "TextArena.h"

namespace {

constexpr uint32_t kNoFolder = std::numeric_limits<uint32_t>::max();

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The cores this process may run on (a taskset counts), at least one.
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::clamp(CPU_COUNT(&set), 1, 64);
}

uint32_t Size32(std::size_t size)
{
    if (size > std::numeric_limits<uint32_t>::max())
        throw EPexaroError("path too long");
    return static_cast<uint32_t>(size);
}

// One folder of a path, stored once for all the pictures below it: its text as
// walked and as shown, its parent (kNoFolder for the root of all), and the
// number it shares with every folder that is the same text lower-cased.
struct TFolder {
    uint32_t Parent;
    uint32_t Identity;
    const char* Raw;
    const char* Shown;
    uint32_t RawSize;
    uint32_t ShownSize;
};

// Names holds the raw name, then, unless it is the same text, the lower-cased
// showable name and, for a name that is not UTF-8, its identity text
// (lower-cased, other bytes kept).
struct TEntry {
    const char* Names;
    uint32_t Folder;
    uint32_t RawSize;
    uint32_t LowerSize;
    uint32_t IdentitySize : 31;
    uint32_t LowerIsRaw : 1;
};

// A name as the walk found it, waiting for its key.
struct TRawName {
    uint32_t Offset;
    uint32_t Size;
    uint32_t Folder;
};

// The names of a chunk from FirstName on lie in Folder, whose lower-cased
// path is the chunk's FolderTexts from Offset on, Size units long.
struct TFolderRun {
    uint32_t FirstName;
    uint32_t Folder;
    uint32_t Offset;
    uint32_t Size;
};

// Up to ChunkSize consecutive additions. The adding thread fills the raw part
// and hands the chunk over; the thread that takes it fills Entries, puts a
// sort record for each into its key storage and frees the raw part. The
// entries stay where they are for the life of the list.
struct TChunk {
    uint32_t Base = 0;
    std::vector<TRawName> Raw;
    std::string RawNames;
    std::vector<TFolderRun> Runs;
    std::u16string FolderTexts;
    std::vector<TEntry> Entries;
};

// What one thread needs to key names: its own collator (a collator is not
// thread-safe; the adding thread's is the list's), its own storage and
// buffers.
struct TWorker {
    explicit TWorker(UCollator* shared) : Keys(shared) {}
    explicit TWorker(TCollator own) : Own(std::move(own)), Keys(Own->Get()) {}
    std::optional<TCollator> Own;
    TSortKeys Keys;
    TTextArena Texts;
    TNameText Name;
    std::string Names;
    double Seconds = 0;
};

}  // namespace

class TPictureList::TImpl {
public:
    TImpl(const char* locale, int workers);
    ~TImpl();

    void SetSharedFolder(const std::string& folder);
    void Add(const std::string& folder, const std::string& name);
    void Finish();
    bool Finished() const { return FFinished; }
    int Count() const { return static_cast<int>(FOrder.size()); }
    std::string Path(int index) const;
    std::string DiskPath(int index) const;
    bool SameFolder(int a, int b) const;
    void Delete(int index);
    const TFigures& Figures() const { return FFigures; }

private:
    // The walk: folders stored once, names gathered into chunks.
    uint32_t FolderIndex(const std::string& folder);
    uint32_t AddFolder(uint32_t parent, const std::string& segment);

    // Keys: chunks handed to helper threads, or keyed on the adding thread.
    void HandOver(TChunk* chunk);
    void Process(TWorker& worker, TChunk& chunk);
    void ProcessGuarded(TWorker& worker, TChunk& chunk);
    void StartHelpers();
    void HelperLoop(TWorker& worker);
    void StopHelpers();

    // The steps of Finish.
    void HandOverLastChunk();
    void WaitForKeys();
    std::vector<const char*> SortedRecords();
    void ListFirstOfEach(std::vector<const char*> records);
    void FreeWhatOnlySortingNeeded();
    void RethrowHelperError();

    // The order and the equality of entries, on their sort records.
    const TEntry& Added(uint32_t order) const;
    static std::string_view NameIdentity(const TEntry& entry);
    bool Less(const char* a, const char* b) const;
    bool SameIdentity(const char* a, const char* b) const;

    // Entries of the finished list.
    const TEntry& Entry(int index) const;
    std::string Join(uint32_t folder, bool shown, const char* name, std::size_t size) const;

    TCollator FCollator;
    int FWorkers = 1;
    bool FFinished = false;

    // After Finish: the numbers of the additions listed, in list order.
    std::vector<uint32_t> FOrder;
    std::vector<TFolder> FFolders;
    TTextArena FTexts;
    TFigures FFigures;

    // Folders that are the same text lower-cased share one identity number.
    std::unordered_map<std::string, uint32_t> FIdentities;

    // The folder of the previous Add, and its path lower-cased (the sort key is
    // that of the whole path) without the shared part: the walk adds the files
    // of one folder in a row.
    std::string FLastFolder;
    uint32_t FLastFolderIndex = 0;
    std::u16string FLastFolderLower;

    // The beginning every folder has (SetSharedFolder), and its lower-cased
    // text up to its last "/", which the keys leave out.
    std::string FShared;
    std::u16string FSharedLower;
    TNameText FFolderName;

    // Every chunk in the order of the additions; the last one is being filled
    // while FFilling is set.
    std::vector<std::unique_ptr<TChunk>> FChunks;
    bool FFilling = false;
    uint32_t FAdded = 0;

    // Worker 0 belongs to the adding thread; the others to the helpers.
    std::vector<std::unique_ptr<TWorker>> FWorkerState;
    std::vector<std::thread> FHelpers;
    bool FHelpersTried = false;

    // Guarded by FMutex: chunks handed over and not yet taken, the end of the
    // additions, the first error of a helper.
    std::mutex FMutex;
    std::condition_variable FWork;
    std::deque<TChunk*> FQueue;
    bool FClosed = false;
    std::exception_ptr FError;
};

TPictureList::TPictureList(const char* locale, int workers) : FImpl(std::make_unique<TImpl>(locale, workers))
{
}

TPictureList::~TPictureList() = default;

void TPictureList::SetSharedFolder(const std::string& folder)
{
    FImpl->SetSharedFolder(folder);
}

void TPictureList::Add(const std::string& folder, const std::string& name)
{
    FImpl->Add(folder, name);
}

void TPictureList::Finish()
{
    FImpl->Finish();
}

bool TPictureList::Finished() const
{
    return FImpl->Finished();
}

int TPictureList::Count() const
{
    return FImpl->Count();
}

std::string TPictureList::Path(int index) const
{
    return FImpl->Path(index);
}

std::string TPictureList::DiskPath(int index) const
{
    return FImpl->DiskPath(index);
}

bool TPictureList::SameFolder(int a, int b) const
{
    return FImpl->SameFolder(a, b);
}

void TPictureList::Delete(int index)
{
    FImpl->Delete(index);
}

const TPictureList::TFigures& TPictureList::Figures() const
{
    return FImpl->Figures();
}

TPictureList::TImpl::TImpl(const char* locale, int workers) : FCollator(locale)
{
    FWorkers = workers > 0 ? std::min(workers, 64) : UsableCores();
    FFigures.Workers = FWorkers;
    FFolders.push_back(TFolder{kNoFolder, 0, "", "", 0, 0});
    FWorkerState.push_back(std::make_unique<TWorker>(FCollator.Get()));
}

TPictureList::TImpl::~TImpl()
{
    StopHelpers();
}

void TPictureList::TImpl::SetSharedFolder(const std::string& folder)
{
    if (FAdded != 0 || FFinished || folder.empty() || folder.back() != '/' || FCollator.ComparesAccentsBackwards())
        return;
    // Entered as the folder of an addition would be: its segments are stored,
    // and its lower-cased path is made as for every other folder.
    FolderIndex(folder);
    FShared = folder;
    FSharedLower = FLastFolderLower;
    FSharedLower.pop_back();
    FLastFolderLower.erase(0, FSharedLower.size());
}

void TPictureList::TImpl::Add(const std::string& folder, const std::string& name)
{
    if (FFinished)
        throw std::logic_error("TPictureList::Add after Finish");
    if (FAdded == std::numeric_limits<uint32_t>::max())
        throw EPexaroError("too many pictures");
    const uint32_t index = FolderIndex(folder);

    if (!FFilling) {
        auto chunk = std::make_unique<TChunk>();
        chunk->Base = FAdded;
        chunk->Raw.reserve(ChunkSize);
        FChunks.push_back(std::move(chunk));
        FFilling = true;
    }
    TChunk& chunk = *FChunks.back();
    if (chunk.Runs.empty() || chunk.Runs.back().Folder != index) {
        chunk.Runs.push_back(TFolderRun{static_cast<uint32_t>(chunk.Raw.size()), index,
                                        Size32(chunk.FolderTexts.size()), Size32(FLastFolderLower.size())});
        chunk.FolderTexts += FLastFolderLower;
    }
    chunk.Raw.push_back(TRawName{Size32(chunk.RawNames.size()), Size32(name.size()), index});
    chunk.RawNames += name;
    ++FAdded;
    if (chunk.Raw.size() == ChunkSize) {
        FFilling = false;
        HandOver(&chunk);
    }
}

// Gives a full chunk to a helper, or keys it here when there are none or when
// they are behind (so that waiting chunks do not pile up).
void TPictureList::TImpl::HandOver(TChunk* chunk)
{
    if (FWorkers > 1 && !FHelpersTried)
        StartHelpers();
    TChunk* own = chunk;
    if (!FHelpers.empty()) {
        std::lock_guard lock(FMutex);
        FQueue.push_back(chunk);
        if (FQueue.size() > 2 * FHelpers.size()) {
            own = FQueue.front();
            FQueue.pop_front();
        } else {
            own = nullptr;
        }
    }
    if (!FHelpers.empty())
        FWork.notify_one();
    if (own == nullptr)
        return;
    const double before = FWorkerState[0]->Seconds;
    Process(*FWorkerState[0], *own);
    FFigures.KeySecondsWhileAdding += FWorkerState[0]->Seconds - before;
}

void TPictureList::TImpl::StartHelpers()
{
    FHelpersTried = true;
    for (int i = 1; i < FWorkers; ++i) {
        try {
            auto worker = std::make_unique<TWorker>(FCollator.Clone());
            TWorker& own = *worker;
            FWorkerState.push_back(std::move(worker));
            FHelpers.emplace_back([this, &own] { HelperLoop(own); });
        } catch (const std::exception&) {
            // Fewer helpers only means slower keys.
            break;
        }
    }
}

void TPictureList::TImpl::HelperLoop(TWorker& worker)
{
    for (;;) {
        TChunk* chunk;
        {
            std::unique_lock lock(FMutex);
            FWork.wait(lock, [this] { return !FQueue.empty() || FClosed; });
            if (FQueue.empty())
                return;
            chunk = FQueue.front();
            FQueue.pop_front();
        }
        ProcessGuarded(worker, *chunk);
    }
}

void TPictureList::TImpl::StopHelpers()
{
    {
        std::lock_guard lock(FMutex);
        FClosed = true;
    }
    FWork.notify_all();
    for (std::thread& helper : FHelpers)
        helper.join();
    FHelpers.clear();
}

void TPictureList::TImpl::ProcessGuarded(TWorker& worker, TChunk& chunk)
{
    try {
        Process(worker, chunk);
    } catch (...) {
        std::lock_guard lock(FMutex);
        if (!FError)
            FError = std::current_exception();
    }
}

// Lower-cases the chunk's names and makes their sort records with the worker's
// own collator and storage. After a failure the names done so far are whole.
void TPictureList::TImpl::Process(TWorker& worker, TChunk& chunk)
{
    const auto start = std::chrono::steady_clock::now();
    struct TFreeRaw {
        TChunk& Chunk;
        ~TFreeRaw()
        {
            std::vector<TRawName>().swap(Chunk.Raw);
            std::string().swap(Chunk.RawNames);
            std::vector<TFolderRun>().swap(Chunk.Runs);
            std::u16string().swap(Chunk.FolderTexts);
        }
    } freeRaw{chunk};
    chunk.Entries.reserve(chunk.Raw.size());
    std::size_t run = 0;
    for (std::size_t i = 0; i < chunk.Raw.size(); ++i) {
        while (run + 1 < chunk.Runs.size() && chunk.Runs[run + 1].FirstName <= i)
            ++run;
        const TRawName& raw = chunk.Raw[i];
        const char* name = chunk.RawNames.data() + raw.Offset;

        ReadName(std::string_view(name, raw.Size), worker.Name);

        // The key is that of the whole path lower-cased.
        const TFolderRun& folderRun = chunk.Runs[run];
        worker.Keys.Make(chunk.Base + static_cast<uint32_t>(i),
                         std::u16string_view(chunk.FolderTexts).substr(folderRun.Offset, folderRun.Size),
                         worker.Name.Lower16);

        TEntry entry;
        entry.LowerIsRaw = std::string_view(name, raw.Size) == worker.Name.Lower;
        worker.Names.assign(name, raw.Size);
        std::size_t identitySize = 0;
        if (!entry.LowerIsRaw) {
            worker.Names += worker.Name.Lower;
            identitySize = worker.Name.Identity.size();
            worker.Names += worker.Name.Identity;
        }
        if (identitySize >= (1U << 31))
            throw EPexaroError("path too long");
        entry.Names = worker.Texts.Store(worker.Names.data(), worker.Names.size());
        entry.Folder = raw.Folder;
        entry.RawSize = raw.Size;
        entry.LowerSize = Size32(worker.Name.Lower.size());
        entry.IdentitySize = static_cast<uint32_t>(identitySize);
        // Finish finds the records by walking the key storage; each one has its
        // entry, as nothing after this can fail.
        worker.Keys.Keep();
        chunk.Entries.push_back(entry);
    }
    worker.Seconds += SecondsSince(start);
}

uint32_t TPictureList::TImpl::FolderIndex(const std::string& folder)
{
    if (folder == FLastFolder)
        return FLastFolderIndex;

    // Keep the folders the two paths share, up to their last common "/".
    std::size_t common = 0;
    const std::size_t shorter = std::min(folder.size(), FLastFolder.size());
    for (std::size_t i = 0; i < shorter && folder[i] == FLastFolder[i]; ++i)
        if (folder[i] == '/')
            common = i + 1;

    uint32_t index = FLastFolderIndex;
    for (std::size_t i = common; i < FLastFolder.size();) {
        const std::size_t slash = FLastFolder.find('/', i);
        i = (slash == std::string::npos) ? FLastFolder.size() : slash + 1;
        index = FFolders[index].Parent;
    }
    for (std::size_t i = common; i < folder.size();) {
        const std::size_t slash = folder.find('/', i);
        const std::size_t end = (slash == std::string::npos) ? folder.size() : slash + 1;
        index = AddFolder(index, folder.substr(i, end - i));
        i = end;
    }

    if (folder.compare(0, FShared.size(), FShared) != 0)
        throw std::logic_error("TPictureList::Add of a folder outside the shared one");
    FLastFolder = folder;
    FLastFolderIndex = index;
    // The folders' shown texts are valid UTF-8: no second look at the bytes.
    const std::string shown = Join(index, true, "", 0);
    std::u16string wide;
    Utf8ToUtf16(shown.data(), shown.size(), wide);
    LowerUtf16(wide, FLastFolderLower);
    // Lower-casing looks at neighbours only within a run of letters, which the
    // "/" ends, so every path lower-cased begins with the shared one.
    if (FLastFolderLower.compare(0, FSharedLower.size(), FSharedLower) != 0)
        throw std::logic_error("TPictureList: a folder's lower-cased path does not begin with the shared one");
    FLastFolderLower.erase(0, FSharedLower.size());
    return index;
}

uint32_t TPictureList::TImpl::AddFolder(uint32_t parent, const std::string& segment)
{
    TFolder folder;
    folder.Parent = parent;
    folder.Raw = FTexts.Store(segment.data(), segment.size());
    folder.RawSize = Size32(segment.size());
    ReadName(segment, FFolderName);
    if (FFolderName.Utf8) {
        folder.Shown = folder.Raw;
        folder.ShownSize = folder.RawSize;
    } else {
        folder.Shown = FTexts.Store(FFolderName.Shown.data(), FFolderName.Shown.size());
        folder.ShownSize = Size32(FFolderName.Shown.size());
    }

    const uint32_t parentIdentity = FFolders[parent].Identity;
    std::string identityKey(reinterpret_cast<const char*>(&parentIdentity), sizeof parentIdentity);
    identityKey += FFolderName.Utf8 ? FFolderName.Lower : FFolderName.Identity;
    const auto found = FIdentities.try_emplace(std::move(identityKey), Size32(FIdentities.size() + 1));
    folder.Identity = found.first->second;

    FFolders.push_back(folder);
    return Size32(FFolders.size() - 1);
}

std::string_view TPictureList::TImpl::NameIdentity(const TEntry& entry)
{
    if (entry.LowerIsRaw)
        return std::string_view(entry.Names, entry.RawSize);
    if (entry.IdentitySize != 0)
        return std::string_view(entry.Names + entry.RawSize + entry.LowerSize, entry.IdentitySize);
    return std::string_view(entry.Names + entry.RawSize, entry.LowerSize);
}

const TEntry& TPictureList::TImpl::Added(uint32_t order) const
{
    return FChunks[order / ChunkSize]->Entries[order % ChunkSize];
}

bool TPictureList::TImpl::Less(const char* a, const char* b) const
{
    const int keys = TSortKeys::Compare(a, b);
    if (keys != 0)
        return keys < 0;
    // Equal keys can still belong to different texts (ignorable characters,
    // replaced bytes); a fixed order among those keeps them apart.
    const uint32_t orderA = TSortKeys::Order(a);
    const uint32_t orderB = TSortKeys::Order(b);
    const TEntry& entryA = Added(orderA);
    const TEntry& entryB = Added(orderB);
    const uint32_t identityA = FFolders[entryA.Folder].Identity;
    const uint32_t identityB = FFolders[entryB.Folder].Identity;
    if (identityA != identityB)
        return identityA < identityB;
    const int names = NameIdentity(entryA).compare(NameIdentity(entryB));
    if (names != 0)
        return names < 0;
    return orderA < orderB;
}

bool TPictureList::TImpl::SameIdentity(const char* a, const char* b) const
{
    // The same text lower-cased has the same key; the key is the quicker test.
    if (TSortKeys::Compare(a, b) != 0)
        return false;
    const TEntry& entryA = Added(TSortKeys::Order(a));
    const TEntry& entryB = Added(TSortKeys::Order(b));
    return FFolders[entryA.Folder].Identity == FFolders[entryB.Folder].Identity &&
           NameIdentity(entryA) == NameIdentity(entryB);
}

void TPictureList::TImpl::Finish()
{
    if (FFinished)
        return;
    HandOverLastChunk();
    WaitForKeys();
    std::vector<const char*> records = SortedRecords();
    const auto uniting = std::chrono::steady_clock::now();
    ListFirstOfEach(std::move(records));
    FreeWhatOnlySortingNeeded();
    FFigures.UniqueSeconds = SecondsSince(uniting);
    FFinished = true;
    RethrowHelperError();
}

// The chunk still being filled goes to a helper, or is keyed here when there
// are none.
void TPictureList::TImpl::HandOverLastChunk()
{
    if (!FFilling)
        return;
    FFilling = false;
    if (FHelpers.empty()) {
        ProcessGuarded(*FWorkerState[0], *FChunks.back());
        return;
    }
    {
        std::lock_guard lock(FMutex);
        FQueue.push_back(FChunks.back().get());
    }
    FWork.notify_one();
}

// This thread takes its share of what is left, then waits for the helpers and
// ends them.
void TPictureList::TImpl::WaitForKeys()
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        TChunk* chunk;
        {
            std::lock_guard lock(FMutex);
            if (FQueue.empty())
                break;
            chunk = FQueue.front();
            FQueue.pop_front();
        }
        ProcessGuarded(*FWorkerState[0], *chunk);
    }
    StopHelpers();
    FFigures.KeyWaitSeconds = SecondsSince(start);
    FFigures.KeySeconds = 0;
    for (const auto& worker : FWorkerState)
        FFigures.KeySeconds += worker->Seconds;
}

// Every sort record of every thread, in list order.
std::vector<const char*> TPictureList::TImpl::SortedRecords()
{
    const auto start = std::chrono::steady_clock::now();
    std::size_t total = 0;
    for (const auto& chunk : FChunks)
        total += chunk->Entries.size();
    std::vector<const char*> records;
    records.reserve(total);
    for (const auto& worker : FWorkerState)
        worker->Keys.AppendRecords(records);
    // Less is a total order: the list is the same whatever the number of threads.
    const auto less = [this](const char* a, const char* b) { return Less(a, b); };
    ParallelSort(records, FWorkers, less,
                 [&less](const char** first, const char** last) { TSortKeys::Sort(first, last, less); });
    FFigures.SortSeconds = SecondsSince(start);
    return records;
}

// Equal entries are side by side in the sorted records, the first one found
// in front: it is the one listed. Each thread takes a part of the records,
// lists its first of each run from the part's own place in the list on, and
// the parts then move up to one another.
void TPictureList::TImpl::ListFirstOfEach(std::vector<const char*> records)
{
    const std::size_t size = records.size();
    const std::size_t parts = std::clamp<std::size_t>(size / 4096, 1, static_cast<std::size_t>(FWorkers));
    std::vector<std::size_t> kept(parts);
    FOrder.resize(size);
    RunParallel(FWorkers, parts, [&](std::size_t part) {
        const std::size_t begin = size * part / parts;
        const std::size_t end = size * (part + 1) / parts;
        std::size_t to = begin;
        for (std::size_t i = begin; i < end; ++i)
            if (i == 0 || !SameIdentity(records[i - 1], records[i]))
                FOrder[to++] = TSortKeys::Order(records[i]);
        kept[part] = to - begin;
    });
    std::size_t listed = kept[0];
    for (std::size_t part = 1; part < parts; ++part) {
        const auto from = FOrder.begin() + static_cast<std::ptrdiff_t>(size * part / parts);
        std::copy(from, from + static_cast<std::ptrdiff_t>(kept[part]),
                  FOrder.begin() + static_cast<std::ptrdiff_t>(listed));
        listed += kept[part];
    }
    FOrder.resize(listed);
}

// The entries and the folders stay; the keys, the collators of the helpers,
// the buffers and the folders' identities go.
void TPictureList::TImpl::FreeWhatOnlySortingNeeded()
{
    for (const auto& each : FWorkerState) {
        TWorker& worker = *each;
        worker.Keys.Clear();
        worker.Own.reset();
        worker.Name = TNameText();
        std::string().swap(worker.Names);
    }
    std::unordered_map<std::string, uint32_t>().swap(FIdentities);
    FLastFolder.clear();
    FLastFolder.shrink_to_fit();
    FLastFolderLower.clear();
    FLastFolderLower.shrink_to_fit();
    FSharedLower.clear();
    FSharedLower.shrink_to_fit();
    FFolderName = TNameText();
}

void TPictureList::TImpl::RethrowHelperError()
{
    std::exception_ptr error;
    {
        std::lock_guard lock(FMutex);
        std::swap(error, FError);
    }
    if (error)
        std::rethrow_exception(error);
}

const TEntry& TPictureList::TImpl::Entry(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("picture index out of range");
    return Added(FOrder[index]);
}

std::string TPictureList::TImpl::Join(uint32_t folder, bool shown, const char* name, std::size_t size) const
{
    std::vector<const TFolder*> chain;
    std::size_t total = size;
    for (uint32_t i = folder; i != kNoFolder; i = FFolders[i].Parent) {
        chain.push_back(&FFolders[i]);
        total += shown ? FFolders[i].ShownSize : FFolders[i].RawSize;
    }
    std::string result;
    result.reserve(total);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (shown)
            result.append((*it)->Shown, (*it)->ShownSize);
        else
            result.append((*it)->Raw, (*it)->RawSize);
    }
    result.append(name, size);
    return result;
}

std::string TPictureList::TImpl::Path(int index) const
{
    const TEntry& entry = Entry(index);
    return Join(entry.Folder, true, entry.LowerIsRaw ? entry.Names : entry.Names + entry.RawSize, entry.LowerSize);
}

std::string TPictureList::TImpl::DiskPath(int index) const
{
    const TEntry& entry = Entry(index);
    return Join(entry.Folder, false, entry.Names, entry.RawSize);
}

bool TPictureList::TImpl::SameFolder(int a, int b) const
{
    uint32_t folderA = Entry(a).Folder;
    uint32_t folderB = Entry(b).Folder;
    // A folder is stored once for each visit of the walk; one added to again
    // after another tree was visited is stored again, so two stored folders
    // can still be the same text. Their segments, compared from the file's
    // end up, tell; a path is cut into segments at every "/" the same way.
    while (folderA != folderB) {
        if (folderA == kNoFolder || folderB == kNoFolder)
            return false;
        const TFolder& segmentA = FFolders[folderA];
        const TFolder& segmentB = FFolders[folderB];
        if (std::string_view(segmentA.Raw, segmentA.RawSize) != std::string_view(segmentB.Raw, segmentB.RawSize))
            return false;
        folderA = segmentA.Parent;
        folderB = segmentB.Parent;
    }
    return true;
}

void TPictureList::TImpl::Delete(int index)
{
    Entry(index);
    FOrder.erase(FOrder.begin() + index);
}
