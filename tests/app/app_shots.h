// Screenshots of the real program once the screen shows what a step should leave: exact
// pixels of its fills checked on the screen, then the shot taken by the GUI session.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// One exact pixel of a window's client area: its place at 96 DPI (scaled to the screen's
// DPI when checked) and the colour it must have.
struct pixel_check {
    const char* what;
    int x, y;
    COLORREF colour;
};

// Waits up to timeout_ms until every check holds on the screen and two captures in a row are
// the same (the last paint has reached the display), then takes the screenshot `name`
// (app_screenshot) and reports each check that does not hold, and a screenshot not taken, as
// a test failure. Returns true when the screen settled with every check held and the
// screenshot was taken.
bool app_shot_when_painted(HWND window, const std::string& name,
                           const std::vector<pixel_check>& checks, DWORD timeout_ms);
