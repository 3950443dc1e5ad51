#include "CupsQueues.h"

#include <cups/cups.h>

#include <cmath>
#include <cstdio>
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

std::optional<std::vector<TRvPrinterRecord>> EnumerateCupsQueues(int connectTimeoutMs, int answerTimeoutMs, int* cancel,
                                                                 std::string* defaultQueue)
{
    if (defaultQueue != nullptr)
        defaultQueue->clear();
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
        if (dest.is_default && defaultQueue != nullptr)
            *defaultQueue = name;
        records.push_back({std::move(name), AcceptsJobs(dest) ? 0u : PRINTER_ATTRIBUTE_HIDDEN});
    }
    return records;
}

std::string StartingQueue(const std::vector<TRvPrinterRecord>& queues, const std::string& defaultQueue)
{
    const auto accepts = [](const TRvPrinterRecord& queue) {
        return (queue.Attributes & PRINTER_ATTRIBUTE_HIDDEN) == 0;
    };
    for (const TRvPrinterRecord& queue : queues)
        if (queue.Name == defaultQueue && accepts(queue))
            return queue.Name;
    for (const TRvPrinterRecord& queue : queues)
        if (accepts(queue))
            return queue.Name;
    return "";
}

std::string LastCupsError()
{
    const char* text = cupsLastErrorString();
    return text != nullptr ? text : "";
}

namespace {

struct TOptionList {
    int Count = 0;
    cups_option_t* Options = nullptr;
    ~TOptionList() { cupsFreeOptions(Count, Options); }
};

struct TIppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

struct TFileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The timeout callback of a job's connection: any wait longer than the
// connection's timeout ends the request, and is noted.
int GiveUp(http_t*, void* data)
{
    *static_cast<bool*>(data) = true;
    return 0;
}

}  // namespace

TCupsJobOutcome SendCupsJob(const std::string& queue, const std::string& title, const std::string& file,
                            const TCupsOptions& options, int answerTimeoutMs)
{
    using TKind = TCupsJobOutcome::TKind;
    std::unique_ptr<std::FILE, TFileClose> document(std::fopen(file.c_str(), "rb"));
    if (!document)
        return {TKind::Refused, "cannot read the spooled document"};
    std::unique_ptr<http_t, THttpClose> http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, answerTimeoutMs, nullptr));
    if (!http)
        return {TKind::Silent, LastCupsError()};
    bool timedOut = false;
    httpSetTimeout(http.get(), answerTimeoutMs / 1000.0, GiveUp, &timedOut);

    // One Print-Job request carrying the document, built here: libcups's own
    // job calls look the queue up on its shared connection, without the time
    // limit. A request cut off leaves no job behind.
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.c_str());
    const std::string resource = "/printers/" + queue;
    const std::unique_ptr<ipp_t, TIppDelete> request(ippNewRequest(IPP_OP_PRINT_JOB));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_PDF);
    TOptionList list;
    for (const auto& [name, value] : options)
        list.Count = cupsAddOption(name.c_str(), value.c_str(), list.Count, &list.Options);
    cupsEncodeOptions2(request.get(), list.Count, list.Options, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request.get(), list.Count, list.Options, IPP_TAG_JOB);

    bool sent =
        cupsSendRequest(http.get(), request.get(), resource.c_str(), CUPS_LENGTH_VARIABLE) == HTTP_STATUS_CONTINUE;
    char buffer[65536];
    while (sent) {
        const std::size_t read = std::fread(buffer, 1, sizeof buffer, document.get());
        if (read == 0)
            break;
        sent = cupsWriteRequestData(http.get(), buffer, read) == HTTP_STATUS_CONTINUE;
    }
    sent = sent && !std::ferror(document.get());
    const std::unique_ptr<ipp_t, TIppDelete> response(sent ? cupsGetResponse(http.get(), resource.c_str()) : nullptr);
    if (response && cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return {TKind::Queued, ""};
    if (timedOut)
        return {TKind::Silent, LastCupsError()};
    return {TKind::Refused, sent ? LastCupsError() : "the document could not be sent"};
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

TCupsWatch::TCupsWatch(std::chrono::milliseconds period, std::chrono::milliseconds answerLimit, TReport report)
    : FPeriod(period), FAnswerLimit(answerLimit), FReport(std::move(report)), FThread([this] { Run(); })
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
    const int limitMs = static_cast<int>(FAnswerLimit.count());
    std::optional<std::vector<TRvPrinterRecord>> last;
    for (;;) {
        auto records = EnumerateCupsQueues(limitMs, limitMs, &FCancel);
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
