// Start-up benchmark of nuvphone.exe: the time from process creation to a shown main window,
// the private memory once it runs, and the time of the shut-down, over several starts on
// fresh data folders. Run by tools/bench-app-start.sh.   bench_app_start [starts]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <stdio.h>
#include <vector>

#include "app_process.h"

// Milliseconds from start to now by the performance counter. For example, a difference of 30,000
// ticks at a frequency of 10,000,000 gives 3.0 ms.
static double ms_since(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
}

// Prints the minimum, median and maximum. values is taken by value, so sorting it leaves the
// caller's vector alone. The median is the element at size/2; with ten values that is the sixth
// smallest. It is never called on an empty vector, because starts is at least 1 and every pass
// that does not return pushes into each vector.
static void report(const char* what, std::vector<double> values, const char* unit)
{
    std::sort(values.begin(), values.end());
    printf("%-28s min %8.1f  median %8.1f  max %8.1f %s\n", what, values.front(),
           values[values.size() / 2], values.back(), unit);
}

int main(int argc, char** argv)
{
    int starts = argc > 1 ? atoi(argv[1]) : 10;
    if (starts < 1)
        starts = 1;
    std::vector<double> shown_ms, private_kib, working_kib, shutdown_ms;
    for (int i = 0; i < starts; i++) {
        std::wstring folder = app_data_folder_new(L"bench");
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        app_process app;
        if (!app_start(L"--null-audio --data \"" + folder + L"\"", &app)) {
            fprintf(stderr, "could not start %ls\n", app_exe_path().c_str());
            return 1;
        }
        HWND window = NULL;
        // Polls without waiting and sleeps 1 ms between tries. The loop also stops once the
        // process has ended, so a start that dies leaves it with window still NULL.
        while (!window && WaitForSingleObject(app.process, 0) == WAIT_TIMEOUT) {
            window = app_window_wait_created(app, L"NuvPhoneWnd", true, 0);
            if (!window)
                Sleep(1);
        }
        if (!window) {
            fprintf(stderr, "start %d: no window\n", i + 1);
            return 1;
        }
        // The time includes process creation, because start was taken before app_start.
        double shown = ms_since(start);
        // Memory is read only after the message loop has begun.
        if (!app_loop_wait(window, 30000)) {
            fprintf(stderr, "start %d: the message loop did not begin\n", i + 1);
            return 1;
        }
        PROCESS_MEMORY_COUNTERS_EX memory = {};
        // The _EX structure and its full size are passed so that PrivateUsage can be filled as
        // well as the base counters.
        GetProcessMemoryInfo(app.process, (PROCESS_MEMORY_COUNTERS*)&memory, sizeof memory);

        // CloseToTray is set to 0 before closing, because the run needs WM_CLOSE to end the
        // process, which the wait below checks.
        WritePrivateProfileStringW(L"Settings", L"CloseToTray", L"0",
                                   (folder + L"\\nuvphone.ini").c_str());
        // start is reused as the origin of the shut-down time.
        QueryPerformanceCounter(&start);
        PostMessageW(window, WM_CLOSE, 0, 0);
        DWORD code = 1;
        bool ended = app_exit_wait(app, 10000, &code);
        double shutdown = ms_since(start);
        // app_kill runs after the wait whether or not the process ended, and before its data
        // folder is removed.
        app_kill(&app);
        app_data_folder_remove(folder);
        if (!ended) {
            fprintf(stderr, "start %d: no end after WM_CLOSE\n", i + 1);
            return 1;
        }
        // Windows reports the private bytes in both fields; Wine fills only PagefileUsage (from
        // the process's anonymous resident and swapped memory).
        double private_bytes = (double)(memory.PrivateUsage ? memory.PrivateUsage
                                                            : memory.PagefileUsage);
        printf("start %2d: shown after %7.1f ms, private %7.0f KiB, ended in %6.1f ms\n", i + 1,
               shown, private_bytes / 1024.0, shutdown);
        shown_ms.push_back(shown);
        private_kib.push_back(private_bytes / 1024.0);
        working_kib.push_back(memory.WorkingSetSize / 1024.0);
        shutdown_ms.push_back(shutdown);
    }
    report("start to shown window", shown_ms, "ms");
    report("private memory after start", private_kib, "KiB");
    report("working set after start", working_kib, "KiB");
    report("WM_CLOSE to process end", shutdown_ms, "ms");
    return 0;
}
