// The program's event sink: engine events reach the window as posted copies, and a flood of
// refused-request reports leaves one report per source waiting in the queue, whose count
// holds every refusal.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>

#include <gtest/gtest.h>

#include "app/core/app_names.h"
#include "app/startup.h"
#include "app/ui/engine_sink.h"

// The start-up's sound flag, which the window code reads and this test never reaches.
int32_t null_audio(void) { return 1; }

namespace {

const int kThreads = 4;
const int kPerThread = 500; // refusals per thread and source

const char *const kSources[] = {"127.0.0.2", "127.0.0.3", "[::2]"};

engine_event refusal(const char *source, const char *method)
{
    engine_event ev;
    memset(&ev, 0, sizeof ev);
    ev.kind = EV_REQUEST_REFUSED;
    ev.call_id = -1;
    ev.value = 1;
    snprintf(ev.text, sizeof ev.text, "%s", method);
    snprintf(ev.number, sizeof ev.number, "%s", source);
    return ev;
}

DWORD WINAPI flood(void *)
{
    for (int i = 0; i < kPerThread; i++) {
        for (const char *source : kSources) {
            engine_event ev = refusal(source, "INVITE");
            post_engine_event(&ev);
        }
    }
    return 0;
}

// Takes every engine event waiting for window out of its queue, without handling it.
int queue_take(HWND window, engine_event **out, int max)
{
    int n = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, WM_APP_ENGINE_EVENT, WM_APP_ENGINE_EVENT, PM_REMOVE)) {
        if (n < max)
            out[n] = (engine_event *)msg.lParam;
        n++;
    }
    return n;
}

// Puts copies taken back and frees them as the program does at shut-down.
void queue_drop(HWND window, engine_event **copies, int n)
{
    for (int i = 0; i < n; i++)
        PostMessageW(window, WM_APP_ENGINE_EVENT, 0, (LPARAM)copies[i]);
    engine_sink_drain(window);
}

} // namespace

TEST(EngineSink, AFloodOfRefusalsLeavesOneCountedReportPerSource)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    ASSERT_NE(nullptr, window);
    engine_sink_window_set(window);

    HANDLE threads[kThreads];
    for (HANDLE &t : threads) {
        t = CreateThread(NULL, 0, flood, NULL, 0, NULL);
        ASSERT_NE(nullptr, t);
    }
    // Another kind of event and another method from the same source post as before.
    engine_event state;
    memset(&state, 0, sizeof state);
    state.kind = EV_CALL_STATE;
    post_engine_event(&state);
    engine_event options = refusal("127.0.0.2", "OPTIONS");
    post_engine_event(&options);
    WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
    for (HANDLE t : threads)
        CloseHandle(t);

    engine_event *copies[64];
    int n = queue_take(window, copies, 64);
    ASSERT_LE(n, 64);
    int states = 0, options_seen = 0;
    int reports[3] = {}, counts[3] = {};
    for (int i = 0; i < n; i++) {
        const engine_event *ev = copies[i];
        if (ev->kind == EV_CALL_STATE) {
            states++;
            continue;
        }
        ASSERT_EQ(EV_REQUEST_REFUSED, ev->kind);
        if (strcmp(ev->text, "OPTIONS") == 0) {
            options_seen++;
            EXPECT_EQ(1, ev->value);
            continue;
        }
        for (int s = 0; s < 3; s++) {
            if (strcmp(ev->number, kSources[s]) == 0) {
                reports[s]++;
                counts[s] += ev->value;
            }
        }
    }
    EXPECT_EQ(1, states);
    EXPECT_EQ(1, options_seen);
    for (int s = 0; s < 3; s++) {
        SCOPED_TRACE(kSources[s]);
        EXPECT_EQ(1, reports[s]);
        EXPECT_EQ(kThreads * kPerThread, counts[s]);
    }
    queue_drop(window, copies, n);

    // Once the report was handled (here: freed), the next refusal posts a report again.
    engine_event again = refusal("127.0.0.2", "INVITE");
    post_engine_event(&again);
    n = queue_take(window, copies, 64);
    ASSERT_EQ(1, n);
    EXPECT_EQ(1, copies[0]->value);
    queue_drop(window, copies, n);

    engine_sink_window_set(NULL);
    EXPECT_EQ(engine_event_copies_made(), engine_event_copies_freed());
    DestroyWindow(window);
}
