// The real program's every page as the screen shows it at the session's DPI: a screenshot of
// each (kept in the session's artifact folder) and exact pixels of its fills read back from
// the screen: the header, the toggle band, a dial key's face, the active tab's underline.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/core/app_names.h"
#include "app/core/paint_palette.h"
#include "app_fixture.h"
#include "app_process.h"
#include "app_shots.h"

namespace {

// The step limit, for the picture to settle.
const DWORD PAINT_TIMEOUT_MS = STEP_TIMEOUT_MS;

// The driver sees the screen as the program does.
const BOOL dpi_aware = SetProcessDPIAware();

class AppScreens : public AppProcesses {
protected:
    // The program on a fresh data folder, with a stored account or none, shown at the top
    // left corner of the screen; its window once its message loop runs.
    HWND start(bool account, bool auto_answer_warned = false)
    {
        folder_new(L"screens");
        if (auto_answer_warned)
            ini_write(L"Settings", L"AutoAnswerWarned", L"1");
        if (account) {
            ini_write(L"Account", L"Username", L"alice");
            ini_write(L"Account", L"Password", L"secret");
            // On loopback nothing answers at once; the provider's domain would hold the start
            // on a name server this network cannot reach.
            ini_write(L"Account", L"Domain", L"127.0.0.1");
            ini_write(L"Account", L"DisplayName", L"Alice Example");
            ini_write(L"Account", L"Extension", L"201");
        }
        if (!program_start(L"--null-audio"))
            return NULL;
        sync();
        SetWindowPos(window, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return window;
    }

    static void shot_when_painted(HWND window, const std::string& name,
                                  const std::vector<pixel_check>& checks)
    {
        app_shot_when_painted(window, name, checks, PAINT_TIMEOUT_MS);
    }
};

// Fills every idle view shares: the header beside the logo, the toggle band left of DND.
const pixel_check header = {"the header", 5, 5, CLR_RED};
const pixel_check band = {"the toggle band", 4, 70, CLR_YELLOW};

const COLORREF inactive_tab = 0xF6F6F6;   // 246, 246, 246

// The active tab's underline at the bottom of tab `page` (each tab 68 wide, 34 high).
pixel_check tab_underline(int page)
{
    return {"the active tab's underline", 68 * page + 34, 86 + 34 - 2, CLR_RED};
}

// The width of text in a face at 13 pixels.
int text_width(const wchar_t* face, const wchar_t* text)
{
    HDC dc = CreateCompatibleDC(NULL);
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                             DEFAULT_PITCH, face);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, (int)wcslen(text), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return size.cx;
}

// The screenshots show captions as wide as Windows draws them only when the session draws
// "Segoe UI" with Liberation Sans; Wine's own choice (DejaVu Sans) is much wider.
TEST_F(AppScreens, SessionDrawsSegoeUiWithLiberationSans)
{
    const wchar_t sample[] = L"Close button keeps Nuv running in the tray";
    EXPECT_EQ(text_width(L"Liberation Sans", sample), text_width(L"Segoe UI", sample));
    EXPECT_NE(text_width(L"DejaVu Sans", sample), text_width(L"Segoe UI", sample));
}

TEST_F(AppScreens, EveryPageShowsItsFills)
{
    const struct {
        const char* name;
        int click_id;   // the button that shows the page; 0 for the first view
        int tab;        // the tab underlined
        std::vector<pixel_check> extra;
    } pages[] = {
        {"dial", 0, PAGE_DIAL, {{"the face of key 1, above its digit", 70, 200, CLR_CREAM}}},
        {"history", ID_TABS + PAGE_HISTORY, PAGE_HISTORY, {}},
        {"contacts", ID_TABS + PAGE_CONTACTS, PAGE_CONTACTS, {}},
        {"settings", ID_TABS + PAGE_SETTINGS, PAGE_SETTINGS, {}},
        {"advanced", ID_ADVANCED_BUTTON, PAGE_SETTINGS, {}},
        {"help", ID_TABS + PAGE_HELP, PAGE_HELP, {}},
    };
    HWND window = start(true);
    ASSERT_NE(nullptr, window);
    for (const auto& page : pages) {
        if (page.click_id)
            click(window, page.click_id);
        std::vector<pixel_check> checks = {header, band, tab_underline(page.tab)};
        // The tab left behind is redrawn too, though nothing clicked it.
        if (page.tab != PAGE_DIAL)
            checks.push_back({"the Dial tab, inactive", 34, 118, inactive_tab});
        checks.insert(checks.end(), page.extra.begin(), page.extra.end());
        shot_when_painted(window, std::string("page-") + page.name, checks);
    }
}

TEST_F(AppScreens, WithoutAnAccountTheSignInViewShows)
{
    HWND window = start(false);
    ASSERT_NE(nullptr, window);
    // Under the header the whole body is the sign-in view's white, with no toggle band.
    shot_when_painted(window, "page-sign-in",
                      {header, {"the sign-in view where the band would be", 4, 70, CLR_WHITE},
                       {"the Sign in button's face", 170, 402, CLR_RED}});
}

TEST_F(AppScreens, TogglesAndTheStatusLineRepaintWhenTheyChange)
{
    const COLORREF toggle_face = 0xA8F6FF;   // 255, 246, 168
    const COLORREF status_idle = 0xFAFAFA;   // 250, 250, 250
    // Inside the toggles' round left ends, clear of their captions; the left end of the Dial
    // view's bottom line; the status bar left of its centred text.
    const int dnd_x = 24, auto_answer_x = 144, toggle_y = 71;
    const int bottom_x = 30, bottom_y = 545, status_x = 4, status_y = 578;
    const struct {
        const char* name;
        int command_id;   // 0: only wait
        std::vector<pixel_check> checks;
    } steps[] = {
        {"dnd-on", ID_DND_BUTTON,
         {{"DND turned on is red", dnd_x, toggle_y, CLR_RED},
          {"the Dial view's DND bar", bottom_x, bottom_y, CLR_RED}}},
        {"auto-answer-on", ID_AUTO_ANSWER_BUTTON,
         {{"auto answer turned on is dark", auto_answer_x, toggle_y, CLR_TEXT},
          {"DND stays on", dnd_x, toggle_y, CLR_RED}}},
        {"dnd-off", ID_DND_BUTTON,
         {{"DND turned off", dnd_x, toggle_y, toggle_face},
          {"the hint line in place of the DND bar", bottom_x, bottom_y, CLR_WHITE},
          {"auto answer stays on", auto_answer_x, toggle_y, CLR_TEXT}}},
        {"status-cleared", 0,
         {{"the footer once the message is over", status_x, status_y, status_idle}}},
    };
    HWND window = start(true, true);
    ASSERT_NE(nullptr, window);
    for (const auto& step : steps) {
        // The command as the tray menu sends it: a click would have the button redraw itself
        // on its release, whatever the command invalidates.
        DWORD_PTR result = 0;
        if (step.command_id) {
            ASSERT_TRUE(SendMessageTimeoutW(window, WM_COMMAND, step.command_id, 0, SMTO_NORMAL,
                                            PAINT_TIMEOUT_MS, &result));
        }
        if (step.command_id == ID_DND_BUTTON && step.checks[0].colour == CLR_RED) {
            // The message shows for its 4 s: looked for at once, apart from the settled shot,
            // and, when a starved test missed it, shown again by turning DND off and on.
            const auto message_shown = [&] {
                return wait_for(PAINT_TIMEOUT_MS, [&] {
                    return app_client_pixel(window, status_x, status_y) == CLR_YELLOW;
                });
            };
            bool shown = message_shown();
            for (int again = 0; again < 3 && !shown; again++) {
                for (int toggle = 0; toggle < 2; toggle++)
                    ASSERT_TRUE(SendMessageTimeoutW(window, WM_COMMAND, ID_DND_BUTTON, 0,
                                                    SMTO_NORMAL, PAINT_TIMEOUT_MS, &result));
                shown = message_shown();
            }
            EXPECT_TRUE(shown) << "the status line's message never showed";
        }
        shot_when_painted(window, std::string("toggles-") + step.name, step.checks);
    }
}

} // namespace
