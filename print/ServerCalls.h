#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Calls that may wait on the print server, made so that the calling thread
// waits for none of them longer than a limit. Each call runs on a thread of
// its own while the caller waits; one that has not ended within the limit is
// left to end by itself, and until it has, the server counts as silent and
// every further call is refused at once, so that a silent server holds one
// thread at most. Use one object from one thread (the user-interface thread).
class TServerCalls {
public:
    explicit TServerCalls(std::chrono::milliseconds limit);
    // Returns at once, also while a call that did not end is still running.
    ~TServerCalls();
    TServerCalls(const TServerCalls&) = delete;
    TServerCalls& operator=(const TServerCalls&) = delete;

    // Runs work and returns what it returns, or rethrows what it threw.
    // Throws ERvPrinterNoPrinter, without running work, while a call that did
    // not end is still running, and when work does not end within the limit.
    // work may outlive the call: it must own everything it uses (capture by
    // value) and be copyable; its result is destroyed on its own thread when
    // nobody waits for it any more.
    template <class F>
    auto Call(F work) -> decltype(work());

    // Whether a call that did not end in time is still running.
    bool Silent() const;

    std::chrono::milliseconds Limit() const { return FLimit; }

private:
    void Run(std::function<void()> work);

    struct TShared;
    std::shared_ptr<TShared> FShared;
    std::chrono::milliseconds FLimit;
};

template <class F>
auto TServerCalls::Call(F work) -> decltype(work())
{
    using TResult = decltype(work());
    if constexpr (std::is_void_v<TResult>) {
        Run(std::move(work));
    } else {
        auto result = std::make_shared<std::optional<TResult>>();
        Run([result, work = std::move(work)]() mutable { result->emplace(work()); });
        return std::move(**result);
    }
}
