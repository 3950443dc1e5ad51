#include "SilentSoundServer.h"

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

TSilentSoundServer::TSilentSoundServer(std::string socketPath) : FPath(std::move(socketPath))
{
    ::unlink(FPath.c_str());
    FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", FPath.c_str());
    if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(FSocket, 64) != 0)
        throw std::runtime_error("cannot listen on " + FPath);
    FThread = std::thread([this] {
        std::vector<int> taken;
        while (!FStop) {
            pollfd waiting{FSocket, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                taken.push_back(client);
                ++FConnections;
            }
        }
        for (int client : taken)
            ::close(client);
    });
}

TSilentSoundServer::~TSilentSoundServer()
{
    FStop = true;
    FThread.join();
    ::close(FSocket);
    ::unlink(FPath.c_str());
}

void TSilentSoundServer::UseForSdl() const
{
    ::setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    ::setenv("PULSE_SERVER", PulseServer().c_str(), 1);
}
