// The tests' one wait for a condition, which polls and never sleeps for a guessed time, and
// their shared time limits.
#pragma once

#include <windows.h>

// The shared time limits. Each only ends a wait that would otherwise hang the test; none is a
// bound on speed: a loaded two-core machine stays far inside each.
enum : DWORD {
    STEP_LIMIT_MS = 20000,      // what comes at once when all is well: a reply, a frame, a close
    START_LIMIT_MS = 30000,     // a program, a peer or a registration coming up
};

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
