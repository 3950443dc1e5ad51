// The request to keep the screen awake, against a session bus of the test's
// own with a screen saver service that records what it is asked.

#include "ScreenSaver.h"
#include "EndSignals.h"
#include "EventWait.h"
#include "Fixtures.h"
#include "SessionBus.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using TMethod = TScreenSaverInhibitor::TMethod;

// Environment variables of one test, put back afterwards.
class TEnvironment {
public:
    ~TEnvironment()
    {
        for (const auto& [name, value] : FSaved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    void Set(const std::string& name, const char* value)
    {
        if (!FSaved.count(name)) {
            const char* old = std::getenv(name.c_str());
            FSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        value ? ::setenv(name.c_str(), value, 1) : ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> FSaved;
};

TEST(ScreenSaverInhibitor, AsksTheServiceOnceAndLetsGoWithItsCookie)
{
    TSessionBus bus;
    TRecordingService service(FAKE_SCREENSAVER, bus.Address());
    TEnvironment environment;
    environment.Set("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8().constData());
    {
        TScreenSaverInhibitor inhibitor;
        EXPECT_FALSE(inhibitor.Inhibited());
        inhibitor.Release();
        inhibitor.Inhibit();
        inhibitor.Inhibit();
        EXPECT_TRUE(inhibitor.Inhibited());
        EXPECT_EQ(inhibitor.Method(), TMethod::Service);
        ASSERT_EQ(service.Calls().size(), 1);
        EXPECT_TRUE(service.Calls()[0].startsWith(QString::fromUtf8("Inhibit Pexaro スライドショー表示中 101 ")))
            << service.Calls()[0].toStdString();

        inhibitor.Release();
        inhibitor.Release();
        EXPECT_FALSE(inhibitor.Inhibited());
        // Release waits for the answer: the service has it already.
        ASSERT_EQ(service.Calls().size(), 2);
        EXPECT_TRUE(service.Calls()[1].startsWith(QStringLiteral("UnInhibit 101 ")));

        inhibitor.Inhibit();
        ASSERT_EQ(service.Calls().size(), 3);
        EXPECT_TRUE(service.Calls()[2].startsWith(QStringLiteral("Inhibit Pexaro ")));
    }
    // The destructor lets go of what is still held.
    ASSERT_EQ(service.Calls().size(), 4);
    EXPECT_TRUE(service.Calls()[3].startsWith(QStringLiteral("UnInhibit 102 ")));
}

TEST(ScreenSaverInhibitor, ABusWithoutTheServiceIsAskedOnceAndCostsNoMore)
{
    TSessionBus bus;
    TEnvironment environment;
    environment.Set("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8().constData());
    TScreenSaverInhibitor inhibitor;
    testing::internal::CaptureStderr();
    inhibitor.Inhibit();
    // No X server here: no other way either.
    EXPECT_EQ(inhibitor.Method(), TMethod::None);
    inhibitor.Release();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 100; ++i) {
        inhibitor.Inhibit();
        inhibitor.Release();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::printf("100 requests after the service was found missing: %lld ms\n", static_cast<long long>(clock.elapsed()));
}

TEST(ScreenSaverInhibitor, WithoutASessionBusNothingIsAskedOrPrinted)
{
    TTempFolder runtime;
    TEnvironment environment;
    environment.Set("DBUS_SESSION_BUS_ADDRESS", nullptr);
    environment.Set("XDG_RUNTIME_DIR", runtime.Path().c_str());
    EXPECT_FALSE(SessionBusExpected());
    testing::internal::CaptureStderr();
    {
        TScreenSaverInhibitor inhibitor;
        inhibitor.Inhibit();
        EXPECT_TRUE(inhibitor.Inhibited());
        EXPECT_EQ(inhibitor.Method(), TMethod::None);
        inhibitor.Release();
        inhibitor.Inhibit();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SessionBusExpected, FromTheEnvironmentAlone)
{
    TTempFolder withSocket;
    TTempFolder withoutSocket;
    // A listening socket named "bus", as a user session has one.
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = withSocket.File("bus");
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const struct {
        const char* Address;
        const char* Runtime;
        bool Expected;
    } cases[] = {
        {"unix:path=/nowhere", nullptr, true},          {"disabled:", withSocket.Path().c_str(), false},
        {"", withSocket.Path().c_str(), true},          {nullptr, withSocket.Path().c_str(), true},
        {nullptr, withoutSocket.Path().c_str(), false}, {nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        TEnvironment environment;
        environment.Set("DBUS_SESSION_BUS_ADDRESS", c.Address);
        environment.Set("XDG_RUNTIME_DIR", c.Runtime);
        EXPECT_EQ(SessionBusExpected(), c.Expected)
            << (c.Address ? c.Address : "(unset)") << " " << (c.Runtime ? c.Runtime : "(unset)");
    }
    ::close(socketFd);
}

TEST(EndOnSignals, EachSignalEndsThroughTheEventLoopOnceThenTheDefaultHoldsForAll)
{
    const int kinds[] = {SIGTERM, SIGINT, SIGHUP};
    for (int signal : kinds) {
        int calls = 0;
        {
            TEndOnSignals endOnSignals([&] { ++calls; });
            ASSERT_EQ(::raise(signal), 0);
            // Nothing happens inside the handler: the call waits for the loop.
            EXPECT_EQ(calls, 0);
            WaitFor([&] { return calls != 0; }, std::chrono::seconds(2));
            EXPECT_EQ(calls, 1) << signal;
            for (int other : kinds) {
                struct sigaction now {};
                ::sigaction(other, nullptr, &now);
                EXPECT_EQ(now.sa_handler, SIG_DFL)
                    << "after " << signal << ", a second signal " << other << " ends the program at once";
            }
        }
        for (int other : kinds) {
            struct sigaction now {};
            ::sigaction(other, nullptr, &now);
            EXPECT_EQ(now.sa_handler, SIG_DFL);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
