#pragma once

#include <thread>

// Reads the desktop's font configuration on a thread of its own while the application connects
// to the display. Both take a good part of the start, and the connection mostly waits for the
// display server, so the first text a window measures finds the configuration read. Create it
// before the application and call wait() once the application exists, before any window.
// FontWarmUp_unix.cpp reads fontconfig's configuration; a system without fontconfig adds a file
// whose thread has nothing to do.
class FontWarmUp
{
public:
    FontWarmUp();

    // Returns once the configuration is read.
    void wait();

private:
    std::jthread reader_;
};
