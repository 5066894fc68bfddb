// Times a full repaint of the main window at 144 DPI into a memory bitmap: the window's own
// painting of the Dial view and the drawing of every button it shows (the header's toggles
// and tabs, the dial page), as WM_PAINT and the WM_DRAWITEMs after a whole-window invalidate
// do. Prints the median, the 90th percentile and the fastest of many runs, in milliseconds.
//   bench_paint [runs]
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "app/core/app_names.h"
#include "app/ui/button_paint.h"
#include "app/ui/main_paint.h"
#include "test_paint_canvas.h"

static double now_ms(void)
{
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart * 1000.0 / frequency.QuadPart;
}

int main(int argc, char** argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 300;
    if (runs < 1)
        runs = 1;
    const int dpi = 144;
    paint_kit kit;
    test_kit_make(&kit, dpi, 1);
    main_paint_state state;
    main_paint_state_init(&state);
    wcscpy(state.username, L"anna.berg");
    wcscpy(state.display_name, L"Anna Berg");
    wcscpy(state.account_status_text, L"Online");
    state.reg_state = REG_ONLINE;
    button_app_state app;
    button_app_state_init(&app);
    app.speed_keys = 1u << 2;
    app.missed_count = 4;

    paint_canvas canvas;
    int width = paint_scale(&kit, 340), height = paint_scale(&kit, 588);
    if (!canvas_open(&canvas, width, height, CLR_WHITE)) {
        fprintf(stderr, "no memory bitmap\n");
        return 1;
    }
    RECT client = {0, 0, width, height};
    std::vector<double> times;
    for (int i = 0; i < runs + 10; i++) {
        double start = now_ms();
        main_paint(&kit, canvas.dc, &client, &state);
        layout_buttons_paint(&kit, canvas.dc, PAGE_DIAL, &app);
        GdiFlush();
        if (i >= 10)  // the first runs warm the font cache
            times.push_back(now_ms() - start);
    }
    std::sort(times.begin(), times.end());
    printf("full repaint at %d dpi, %dx%d, GDI+ %d, %d runs: median %.3f ms, p90 %.3f ms, "
           "min %.3f ms\n",
           dpi, width, height, kit.gdiplus_ok, runs, times[times.size() / 2],
           times[times.size() * 9 / 10], times[0]);
    canvas_close(&canvas);
    test_kit_free(&kit);
    return 0;
}
