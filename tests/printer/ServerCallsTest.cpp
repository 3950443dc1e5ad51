#include "ServerCalls.h"

#include "Deadline.h"
#include "RvPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

// A call that waits for the test to let it go, as one to a server that has
// stopped answering does.
struct THeldCall {
    std::promise<void> Release;
    std::shared_future<void> Released = Release.get_future().share();
    std::shared_ptr<std::atomic<bool>> Ended = std::make_shared<std::atomic<bool>>(false);

    auto Work() const
    {
        return [released = Released, ended = Ended] {
            // Held as long as the test needs, and not past its own time-out
            // when a failed check left it held.
            if (released.wait_for(30s) != std::future_status::ready)
                ADD_FAILURE() << "the test never let the held call go";
            ended->store(true);
            return 1;
        };
    }
};

TEST(ServerCalls, AnAnswerInTimeIsReturnedAndAFailureRethrown)
{
    TServerCalls calls(10s);
    EXPECT_EQ(calls.Call([] { return std::string("PexaroPDF"); }), "PexaroPDF");
    EXPECT_EQ(*calls.Call([] { return std::make_unique<int>(7); }), 7) << "a result that can only be moved";
    try {
        calls.Call([]() -> int { throw ERvPrinter("TRvPrinter.EndDocument: refused"); });
        ADD_FAILURE() << "nothing was thrown";
    } catch (const ERvPrinterNoPrinter&) {
        ADD_FAILURE() << "a failure of the call's own is not the silent server";
    } catch (const ERvPrinter& error) {
        EXPECT_STREQ(error.what(), "TRvPrinter.EndDocument: refused");
    }
    EXPECT_FALSE(calls.Silent());
}

TEST(ServerCalls, ACallThatDoesNotEndInTimeIsNoPrinterAndTheServerSilentUntilItEnds)
{
    TServerCalls calls(100ms);
    THeldCall held;
    const auto began = std::chrono::steady_clock::now();
    EXPECT_THROW(calls.Call(held.Work()), ERvPrinterNoPrinter);
    EXPECT_GE(std::chrono::steady_clock::now() - began, 100ms) << "the caller waits the limit";
    EXPECT_TRUE(calls.Silent());

    // Refused at once, and not run: one thread at most waits on the server.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    EXPECT_THROW(calls.Call([ran] {
        ran->store(true);
        return 0;
    }),
                 ERvPrinterNoPrinter);
    EXPECT_FALSE(ran->load());

    held.Release.set_value();
    ASSERT_TRUE(WaitUntil([&] { return !calls.Silent(); }, 10s)) << "the held call never ended";
    EXPECT_TRUE(held.Ended->load());
    EXPECT_EQ(calls.Call([] { return 2; }), 2);
}

TEST(ServerCalls, TheCallsCanEndWhileOneIsStillHeld)
{
    THeldCall held;
    {
        TServerCalls calls(50ms);
        EXPECT_THROW(calls.Call(held.Work()), ERvPrinterNoPrinter);
    }
    held.Release.set_value();
    EXPECT_TRUE(WaitUntil([&] { return held.Ended->load(); }, 10s));
}

}  // namespace
