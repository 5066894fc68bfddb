// Screenshots taken once the screen holds the expected fills.
#include "app_shots.h"

#include <gtest/gtest.h>

#include "app_process.h"

namespace {

std::string rgb(COLORREF c)
{
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
           std::to_string(GetBValue(c));
}

}  // namespace

bool app_shot_when_painted(HWND window, const std::string& name,
                           const std::vector<pixel_check>& checks, DWORD timeout_ms)
{
    const int dpi = app_screen_dpi();
    RedrawWindow(window, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
    std::vector<DWORD> before, now;
    bool held = false;
    bool checks_held_before = false;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeout_ms) {
        now = client_capture(window);
        bool checks_held = true;
        for (const pixel_check& c : checks) {
            COLORREF seen = pixel_at(now, window, app_scaled(c.x, dpi), app_scaled(c.y, dpi));
            checks_held = checks_held && seen == c.colour;
        }
        // Settled: two captures alike, or the checks held in two in a row. A call's clock
        // changes the screen every second, and on a loaded machine one capture can take
        // longer than that, so two alike may never come.
        held = checks_held && (now == before || checks_held_before);
        if (held)
            break;
        checks_held_before = checks_held;
        before = now;
        Sleep(50);
    }
    bool taken = app_screenshot(std::wstring(name.begin(), name.end()));
    EXPECT_TRUE(taken) << name << ": the screenshot was not taken";
    for (const pixel_check& c : checks) {
        COLORREF seen = pixel_at(now, window, app_scaled(c.x, dpi), app_scaled(c.y, dpi));
        EXPECT_EQ(rgb(c.colour), rgb(seen)) << name << ": " << c.what;
    }
    EXPECT_TRUE(held) << name << ": the screen did not settle with every check held";
    return held && taken;
}
