#pragma once

#include "CupsServer.h"
#include "Deadline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A test with a CUPS server of its own that this process prints to. Where
// none can be started the test is skipped (failed under CI=true). The server
// stops in TearDown rather than in its destructor, so that one that will not
// stop fails the test; a fixture that holds printer objects lets them go
// first.
class TCupsServerTest : public testing::Test {
protected:
    // Starts the server with queue, made the default when asked; Server stays
    // empty when the test was skipped.
    void StartServer(const TPdfQueue& queue, bool asDefault)
    {
        if (const std::string reason = TCupsServer::UnavailableReason(); !reason.empty())
            PEXARO_SKIP_UNLESS_CI("no CUPS server can be started here: " + reason);
        Server = std::make_unique<TCupsServer>();
        Server->UseForThisProcess();
        Server->AddPdfQueue(queue);
        if (asDefault)
            Server->SetDefault(queue.Name);
    }

    void TearDown() override
    {
        if (Server)
            Server->Stop();
    }

    std::unique_ptr<TCupsServer> Server;
};
