#pragma once

#include "PrinterPlatform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The CUPS queues as printer records, read through libcups on a connection of
// the caller's own, so that any thread may ask. A queue's name is the CUPS
// destination name, "queue/instance" for an lpoptions instance, the names Qt's
// printer list uses. A queue that does not accept jobs is marked
// PRINTER_ATTRIBUTE_HIDDEN: nothing sent to it can come out.
//
// Returns std::nullopt when the server answered with an error (a real failure
// of the enumeration); an absent server, or one that does not take the
// connection within connectTimeoutMs or does not answer within
// answerTimeoutMs, is an empty list. cancel, when given, is read (through
// std::atomic_ref) while connecting and waiting; a non-zero value ends the
// call with an empty list. defaultQueue, when given, receives the name of
// the default queue among them ("" when there is none).
std::optional<std::vector<TRvPrinterRecord>> EnumerateCupsQueues(int connectTimeoutMs, int answerTimeoutMs,
                                                                 int* cancel = nullptr,
                                                                 std::string* defaultQueue = nullptr);

// The queue a fresh current printer starts at: the default queue when it
// accepts jobs, else the first queue that does; "" when none does. A queue
// that rejects jobs counts as no printer, so printing never starts there.
std::string StartingQueue(const std::vector<TRvPrinterRecord>& queues, const std::string& defaultQueue);

// The text libcups gave for the last failure on this thread.
std::string LastCupsError();

// The queue's default resolution in dots per inch, as its server reports it
// (printer-resolution-default); 0 when it reports none. Blocks on the server
// for as long as libcups waits.
int CupsQueueResolution(const std::string& name);

// The options of a job: name and value, in order.
using TCupsOptions = std::vector<std::pair<std::string, std::string>>;

// What became of a job handed to the server.
struct TCupsJobOutcome {
    enum class TKind {
        Queued,   // the server has the whole document
        Refused,  // the server answered with an error, in Error
        Silent,   // it did not take the connection, or did not answer in time
    };
    TKind Kind = TKind::Queued;
    std::string Error;
};

// Sends the PDF document in file to queue (a queue's name without instance)
// as one Print-Job titled title, on a connection of its own. Silent when the
// server does not take the connection within answerTimeoutMs or leaves any
// one wait, for an answer or for room to send, longer than that.
TCupsJobOutcome SendCupsJob(const std::string& queue, const std::string& title, const std::string& file,
                            const TCupsOptions& options, int answerTimeoutMs);

// A thread that enumerates the CUPS queues every period and hands each list
// that differs from the previous one to report, on the watch's own thread.
// A server that does not answer within answerLimit is an empty list, as it is
// for the program: no printer. Rounds whose enumeration fails are skipped.
// The destructor stops the watch and returns promptly even while a server is
// slow to answer.
class TCupsWatch {
public:
    using TReport = std::function<void(std::vector<TRvPrinterRecord>)>;

    TCupsWatch(std::chrono::milliseconds period, std::chrono::milliseconds answerLimit, TReport report);
    ~TCupsWatch();
    TCupsWatch(const TCupsWatch&) = delete;
    TCupsWatch& operator=(const TCupsWatch&) = delete;

private:
    void Run();

    std::chrono::milliseconds FPeriod;
    std::chrono::milliseconds FAnswerLimit;
    TReport FReport;
    std::mutex FMutex;
    std::condition_variable FWake;
    int FCancel = 0;  // libcups polls a plain int; written and read through std::atomic_ref
    std::thread FThread;
};
