#include "CupsQueues.h"

#include <cups/cups.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

struct THttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};

struct TDests {
    int Count = 0;
    cups_dest_t* Dests = nullptr;
    ~TDests() { cupsFreeDests(Count, Dests); }
};

// A connection refused, lost or never made means there is no printing system
// to talk to; "not found" is a server with no queues. Anything else the server
// answers with is a failure of the enumeration.
bool IsRealFailure(ipp_status_t status)
{
    if (status < IPP_STATUS_ERROR_BAD_REQUEST)
        return false;
    return status != IPP_STATUS_ERROR_NOT_FOUND && status != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE &&
           status != IPP_STATUS_ERROR_INTERNAL;
}

struct TWaitLimit {
    int* Cancel;
    std::chrono::steady_clock::time_point Deadline;

    bool Cancelled() const { return Cancel != nullptr && std::atomic_ref<int>(*Cancel).load() != 0; }
};

int KeepWaiting(http_t*, void* data)
{
    const auto& limit = *static_cast<const TWaitLimit*>(data);
    return !limit.Cancelled() && std::chrono::steady_clock::now() < limit.Deadline;
}

bool AcceptsJobs(const cups_dest_t& dest)
{
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest.num_options, dest.options);
    // A destination found on the network carries no state of its own yet.
    return accepting == nullptr || std::strcmp(accepting, "false") != 0;
}

}  // namespace

std::optional<std::vector<TRvPrinterRecord>> EnumerateCupsQueues(int connectTimeoutMs, int answerTimeoutMs, int* cancel)
{
    std::unique_ptr<http_t, THttpClose> http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connectTimeoutMs, cancel));
    if (!http)
        return std::vector<TRvPrinterRecord>{};
    // Each wait for the server's answer is cut into short slices so that a
    // cancel or the answer's deadline is seen promptly.
    const TWaitLimit limit{cancel, std::chrono::steady_clock::now() + std::chrono::milliseconds(answerTimeoutMs)};
    httpSetTimeout(http.get(), 0.1, KeepWaiting, const_cast<TWaitLimit*>(&limit));

    TDests dests;
    dests.Count = cupsGetDests2(http.get(), &dests.Dests);
    // A server that does not answer in time is as good as none.
    if (limit.Cancelled() || std::chrono::steady_clock::now() >= limit.Deadline)
        return std::vector<TRvPrinterRecord>{};
    if (dests.Count == 0 && IsRealFailure(cupsLastError()))
        return std::nullopt;

    std::vector<TRvPrinterRecord> records;
    records.reserve(static_cast<std::size_t>(dests.Count));
    for (int i = 0; i < dests.Count; ++i) {
        const cups_dest_t& dest = dests.Dests[i];
        std::string name = dest.name;
        if (dest.instance != nullptr)
            name += std::string("/") + dest.instance;
        records.push_back({std::move(name), AcceptsJobs(dest) ? 0u : PRINTER_ATTRIBUTE_HIDDEN});
    }
    return records;
}

std::string LastCupsError()
{
    const char* text = cupsLastErrorString();
    return text != nullptr ? text : "";
}

bool LastCupsRequestFailed()
{
    return cupsLastError() >= IPP_STATUS_ERROR_BAD_REQUEST;
}

int CupsQueueResolution(const std::string& name)
{
    const std::size_t slash = name.find('/');
    const std::string queue = name.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : name.substr(slash + 1);

    std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.empty() ? nullptr : instance.c_str()),
        [](cups_dest_t* d) { cupsFreeDests(1, d); });
    if (!dest)
        return 0;
    std::unique_ptr<cups_dinfo_t, void (*)(cups_dinfo_t*)> info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()),
                                                                cupsFreeDestInfo);
    if (!info)
        return 0;
    ipp_attribute_t* attr = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "printer-resolution");
    if (attr == nullptr || ippGetValueTag(attr) != IPP_TAG_RESOLUTION)
        return 0;
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int x = ippGetResolution(attr, 0, &y, &units);
    if (units == IPP_RES_PER_CM)
        return static_cast<int>(std::lround(x * 2.54));
    return x;
}

TCupsWatch::TCupsWatch(std::chrono::milliseconds period, TReport report)
    : FPeriod(period), FReport(std::move(report)), FThread([this] { Run(); })
{
}

TCupsWatch::~TCupsWatch()
{
    {
        std::lock_guard lock(FMutex);
        std::atomic_ref<int>(FCancel).store(1);
    }
    FWake.notify_all();
    FThread.join();
}

void TCupsWatch::Run()
{
    // A server that takes longer than this to accept a connection is treated
    // as absent for the round.
    constexpr int kConnectTimeoutMs = 5000;
    constexpr int kAnswerTimeoutMs = 30000;
    std::optional<std::vector<TRvPrinterRecord>> last;
    for (;;) {
        auto records = EnumerateCupsQueues(kConnectTimeoutMs, kAnswerTimeoutMs, &FCancel);
        std::unique_lock lock(FMutex);
        if (std::atomic_ref<int>(FCancel).load() != 0)
            return;
        if (records && records != last) {
            last = records;
            lock.unlock();
            FReport(std::move(*records));
            lock.lock();
        }
        FWake.wait_for(lock, FPeriod, [this] { return std::atomic_ref<int>(FCancel).load() != 0; });
        if (std::atomic_ref<int>(FCancel).load() != 0)
            return;
    }
}
