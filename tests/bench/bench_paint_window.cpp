// Times full repaints of the real program's main window on the Dial page, from outside:
// RedrawWindow with RDW_UPDATENOW invalidates the whole client area and returns once the
// program's thread has answered every WM_PAINT (and, with its children, every WM_DRAWITEM),
// so each figure also holds one or more round trips between the two processes. Run inside a
// GUI session at the DPI to measure (tests/app/gui-session.sh 144 <folder> ...). Prints the
// median, the 90th percentile and the fastest of many runs, in milliseconds.
//   bench_paint_window [runs]
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_process.h"

static double now_ms(void)
{
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart * 1000.0 / frequency.QuadPart;
}

// Repaints the window runs times with the flags; returns 0 when every repaint was done by
// the time RedrawWindow returned, else -1.
static int repaint_times(HWND window, UINT flags, int runs, std::vector<double>* times)
{
    for (int i = 0; i < runs + 10; i++) {
        double start = now_ms();
        RedrawWindow(window, NULL, NULL, flags);
        double took = now_ms() - start;
        if (GetUpdateRect(window, NULL, FALSE))
            return -1;
        if (i >= 10)  // the first runs warm the font cache
            times->push_back(took);
    }
    std::sort(times->begin(), times->end());
    return 0;
}

int main(int argc, char** argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 300;
    if (runs < 1)
        runs = 1;
    SetProcessDPIAware();
    int dpi = app_screen_dpi();

    std::wstring folder = app_data_folder_new(L"bench-paint");
    std::wstring ini = folder + L"\\nuvphone.ini";
    WritePrivateProfileStringW(L"Account", L"Username", L"anna.berg", ini.c_str());
    WritePrivateProfileStringW(L"Account", L"Password", L"secret", ini.c_str());
    WritePrivateProfileStringW(L"Account", L"DisplayName", L"Anna Berg", ini.c_str());
    app_process app;
    if (!app_start(L"--null-audio --data \"" + folder + L"\"", &app)) {
        fprintf(stderr, "could not start the program\n");
        return 1;
    }
    int result = 0;
    HWND window = app_window_wait(app, L"NuvPhoneWnd", true, 30000);
    DWORD_PTR answer = 0;
    if (!window || !SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer)) {
        fprintf(stderr, "no main window\n");
        result = 1;
    } else {
        RECT client;
        GetClientRect(window, &client);
        // What a message to the program costs by itself, to set beside the repaints.
        std::vector<double> trips;
        for (int i = 0; i < runs; i++) {
            double start = now_ms();
            SendMessageW(window, WM_NULL, 0, 0);
            trips.push_back(now_ms() - start);
        }
        std::sort(trips.begin(), trips.end());
        printf("one message to the program and back, median of %d: %.3f ms\n", runs,
               trips[trips.size() / 2]);
        const struct {
            const char* what;
            UINT flags;
        } kinds[] = {
            {"WM_PAINT of the window", RDW_INVALIDATE | RDW_UPDATENOW},
            {"the window and every shown control",
             RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW},
        };
        for (const auto& k : kinds) {
            std::vector<double> times;
            if (repaint_times(window, k.flags, runs, &times) != 0) {
                fprintf(stderr, "a repaint was still due after RedrawWindow returned\n");
                result = 1;
                break;
            }
            printf("full repaint at %d dpi (%ldx%ld), %s, median of %d: %.3f ms "
                   "(90th percentile %.3f ms, fastest %.3f ms)\n",
                   dpi, client.right, client.bottom, k.what, runs, times[times.size() / 2],
                   times[times.size() * 9 / 10], times[0]);
        }
    }
    app_kill(&app);
    app_data_folder_remove(folder);
    return result;
}
