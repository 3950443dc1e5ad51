#include "ServerCalls.h"

#include "RvPrinters.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

struct TServerCalls::TShared {
    // A call's thread is running; set by the caller, cleared by the thread.
    std::atomic<bool> Running{false};
};

namespace {

// One call, shared by the caller and the call's thread, which outlives the
// caller when the call does not end in time.
struct TCall {
    std::function<void()> Work;
    std::mutex Mutex;
    std::condition_variable Ended;
    bool Done = false;
    std::exception_ptr Error;
};

}  // namespace

TServerCalls::TServerCalls(std::chrono::milliseconds limit) : FShared(std::make_shared<TShared>()), FLimit(limit)
{
}

TServerCalls::~TServerCalls() = default;

bool TServerCalls::Silent() const
{
    return FShared->Running.load();
}

void TServerCalls::Run(std::function<void()> work)
{
    // Only a call that did not end leaves the flag set when the next begins.
    if (FShared->Running.load())
        throw ERvPrinterNoPrinter();
    auto call = std::make_shared<TCall>();
    call->Work = std::move(work);
    FShared->Running.store(true);
    std::thread([call, shared = FShared] {
        std::exception_ptr error;
        try {
            call->Work();
        } catch (...) {
            error = std::current_exception();
        }
        // What the work owned, its result among it when nobody took it, goes
        // here, on this thread.
        call->Work = nullptr;
        std::lock_guard lock(call->Mutex);
        call->Error = error;
        // Cleared before the caller can see the call done, so that a caller
        // that goes on at once finds the server answering.
        shared->Running.store(false);
        call->Done = true;
        call->Ended.notify_all();
    }).detach();

    std::unique_lock lock(call->Mutex);
    if (!call->Ended.wait_for(lock, FLimit, [&] { return call->Done; }))
        throw ERvPrinterNoPrinter();
    if (call->Error)
        std::rethrow_exception(call->Error);
}
