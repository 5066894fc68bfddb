// Times a full repaint of the main window at 144 DPI into a memory bitmap: the window's own
// painting of the Dial view and the drawing of every button it shows (the header's toggles
// and tabs, the dial page), as WM_PAINT and the WM_DRAWITEMs after a whole-window invalidate
// do; then the same for the in-call screen with its keypad open (the gradient, the caller,
// the timer; the in-call buttons and keys), which the call clock repaints in part every
// second. Prints the median of many runs, in milliseconds.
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

// The median of runs repaints; what: 1 the window's own painting, 2 the buttons, 3 both.
static double repaint_median(const paint_kit* kit, const paint_canvas* canvas,
                             const main_paint_state* state, const button_app_state* app,
                             int runs, int what)
{
    RECT client = {0, 0, canvas->width, canvas->height};
    std::vector<double> times;
    for (int i = 0; i < runs + 10; i++) {
        double start = now_ms();
        if (what & 1)
            main_paint(kit, canvas->dc, &client, state);
        if ((what & 2) && state->call_state != CALL_IDLE)
            call_buttons_paint(kit, canvas->dc, state->call_state, app);
        else if (what & 2)
            layout_buttons_paint(kit, canvas->dc, PAGE_DIAL, app);
        GdiFlush();
        if (i >= 10)  // the first runs warm the font cache
            times.push_back(now_ms() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int main(int argc, char** argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 300;
    if (runs < 1)
        runs = 1;
    const int dpi = 144;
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

    // A connected call of an hour with the keypad open and two digits sent.
    main_paint_state in_call = state;
    in_call.call_state = in_call.call.call_state = CALL_ACTIVE;
    in_call.call.has_record = 1;
    in_call.call.connected = 1;
    in_call.call.connect_time = 1765000000;
    in_call.call.now = 1765000000 + 3725;
    in_call.call.keypad_open = 1;
    wcscpy(in_call.call.name, L"Margaret Montgomery-Smithson");
    wcscpy(in_call.call.number, L"+44 20 7946 0018");
    wcscpy(in_call.call.call_status_text, L"Connected");
    wcscpy(in_call.call.dtmf_display, L"12");
    button_app_state in_call_app;
    button_app_state_init(&in_call_app);
    in_call_app.keypad_open = 1;

    for (int gdiplus = 1; gdiplus >= 0; gdiplus--) {
        paint_kit kit;
        test_kit_make(&kit, dpi, gdiplus);
        paint_canvas canvas;
        if (!canvas_open(&canvas, paint_scale(&kit, 340), paint_scale(&kit, 588), CLR_WHITE)) {
            fprintf(stderr, "no memory bitmap\n");
            return 1;
        }
        double whole = repaint_median(&kit, &canvas, &state, &app, runs, 3);
        double window = repaint_median(&kit, &canvas, &state, &app, runs, 1);
        double buttons = repaint_median(&kit, &canvas, &state, &app, runs, 2);
        printf("full repaint at %d dpi (%dx%d), GDI+ %d, median of %d: %.3f ms "
               "(window %.3f ms, %d buttons %.3f ms)\n",
               dpi, canvas.width, canvas.height, kit.gdiplus_ok, runs, whole, window,
               7 + 16, buttons);
        whole = repaint_median(&kit, &canvas, &in_call, &in_call_app, runs, 3);
        window = repaint_median(&kit, &canvas, &in_call, &in_call_app, runs, 1);
        buttons = repaint_median(&kit, &canvas, &in_call, &in_call_app, runs, 2);
        printf("in-call repaint, keypad open, GDI+ %d, median of %d: %.3f ms "
               "(window %.3f ms, %d buttons %.3f ms)\n",
               kit.gdiplus_ok, runs, whole, window, 5 + 12, buttons);
        canvas_close(&canvas);
        test_kit_free(&kit);
    }
    return 0;
}
