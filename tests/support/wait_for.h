// The tests' one wait for a condition: polls, never sleeps for a guessed time.
#pragma once

#include <windows.h>

// Polls done() every 20 ms until it holds or timeout_ms passed; returns its last value.
template <typename F> bool wait_for(DWORD timeout_ms, F done)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (done())
            return true;
        if (GetTickCount() - start > timeout_ms)
            return done();
        Sleep(20);
    }
}
