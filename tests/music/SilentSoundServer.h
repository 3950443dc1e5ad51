#pragma once

#include <atomic>
#include <string>
#include <thread>

// A sound server that takes every connection and never says a word: what a
// hung PulseAudio (or a socket left by one) looks like to a client, whose
// library then waits for its answer for about 30 s. Point a program at it
// with Environment(): SDL's PulseAudio driver and PULSE_SERVER.
class TSilentSoundServer {
public:
    // Listens on the Unix socket socketPath (replaced if it exists). Throws
    // std::runtime_error when it cannot.
    explicit TSilentSoundServer(std::string socketPath);
    // Stops listening and closes every connection it took.
    ~TSilentSoundServer();
    TSilentSoundServer(const TSilentSoundServer&) = delete;
    TSilentSoundServer& operator=(const TSilentSoundServer&) = delete;

    // The value of PULSE_SERVER that reaches this server.
    std::string PulseServer() const { return "unix:" + FPath; }
    // Connections taken so far.
    int Connections() const { return FConnections; }
    // Sets SDL_AUDIODRIVER and PULSE_SERVER in this process, so that the next
    // SDL audio device (also of a child started with this environment) waits
    // on this server.
    void UseForSdl() const;

private:
    std::string FPath;
    int FSocket = -1;
    std::atomic<bool> FStop{false};
    std::atomic<int> FConnections{0};
    std::thread FThread;
};
