// Every view of the main window painted with its buttons at 96, 120 and 144 DPI, saved as
// BMP under artifacts/paint/<dpi>dpi/ of the build tree for the contact sheet, with exact
// pixels read from the header, the toggle band and a dial key's face.
#include <gtest/gtest.h>

#include <string>

#include "app/core/app_names.h"
#include "app/ui/button_paint.h"
#include "app/ui/main_paint.h"
#include "test_paint_canvas.h"

namespace {

std::wstring artifacts_folder(int dpi)
{
    wchar_t build[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"NUV_BINARY_DIR", build, MAX_PATH);
    std::wstring folder = std::wstring(L"Z:") + build + L"\\artifacts";
    CreateDirectoryW(folder.c_str(), NULL);
    folder += L"\\paint";
    CreateDirectoryW(folder.c_str(), NULL);
    folder += L"\\" + std::to_wstring(dpi) + L"dpi";
    CreateDirectoryW(folder.c_str(), NULL);
    for (wchar_t& c : folder)
        if (c == L'/')
            c = L'\\';
    return folder;
}

struct screen {
    const wchar_t* name;
    int page;
    bool signed_in;
    void (*extra)(main_paint_state* state, button_app_state* app);
};

void signed_in(main_paint_state* s)
{
    wcscpy(s->display_name, L"Anna Berg");
    wcscpy(s->username, L"anna.berg");
    wcscpy(s->extension, L"101");
    wcscpy(s->domain, L"sip.halvoro.example");
    s->reg_state = REG_ONLINE;
    wcscpy(s->account_status_text, L"Online");
    s->crm_has_token = 1;
}

void nothing_more(main_paint_state*, button_app_state*) {}

const screen screens[] = {
    {L"dial", PAGE_DIAL, true, [](main_paint_state*, button_app_state* a) {
         a->speed_keys = 1u << 2 | 1u << 5;
         a->missed_count = 3;
     }},
    {L"dial-dnd", PAGE_DIAL, true, [](main_paint_state* s, button_app_state* a) {
         s->dnd_enabled = a->dnd_enabled = 1;
         a->auto_answer = 1;
         s->dnd_mode = 1;
         wcscpy(s->account_status_text, L"Online \u00b7 DND");
         a->missed_count = 150;
     }},
    {L"dial-no-microphone", PAGE_DIAL, false, [](main_paint_state* s, button_app_state*) {
         s->have_microphone = 0;
         s->reg_state = REG_CONNECTING;
         wcscpy(s->account_status_text, L"Connecting\u2026");
         wcscpy(s->username, L"anna.berg");
         wcscpy(s->status_text, L"Press Call to ring Halvoro support.");
     }},
    {L"history", PAGE_HISTORY, true, [](main_paint_state*, button_app_state* a) {
         a->history_filter = 1;
     }},
    {L"contacts", PAGE_CONTACTS, true, nothing_more},
    {L"settings", PAGE_SETTINGS, true, [](main_paint_state* s, button_app_state*) {
         s->mic_test_running = 1;
         s->mic_level = 90;
         s->have_microphone = 0;
     }},
    {L"help", PAGE_HELP, true, nothing_more},
    {L"advanced", PAGE_ADVANCED, true, nothing_more},
    {L"sign-in", PAGE_SIGN_IN, false, [](main_paint_state* s, button_app_state*) {
         s->reg_state = REG_ERROR;
         s->last_reg_code = 503;
         wcscpy(s->account_status_text, L"No server reply (503)");
     }},
    {L"sign-in-error", PAGE_SIGN_IN, false, [](main_paint_state* s, button_app_state*) {
         s->reg_state = REG_ERROR;
         s->last_reg_code = 401;
         wcscpy(s->account_status_text, L"Wrong ID/password (401)");
         wcscpy(s->signin_error_text, L"Wrong username or password. Please try again.");
     }},
};

TEST(PaintScreens, EveryViewAtThreeDpis)
{
    for (int dpi : {96, 120, 144}) {
        paint_kit kit;
        test_kit_make(&kit, dpi, 1);
        ASSERT_NE(nullptr, kit.logo_small) << "logos of the built program";
        std::wstring folder = artifacts_folder(dpi);
        for (const screen& sc : screens) {
            main_paint_state state;
            main_paint_state_init(&state);
            button_app_state app;
            button_app_state_init(&app);
            state.page = app.page = sc.page;
            if (sc.signed_in)
                signed_in(&state);
            wcscpy(state.engine_version, L"Nuv Phone 1.0.3 (PJSIP 2.14.1)");
            wcscpy(state.support_number, L"+44 20 7946 0000");
            wcscpy(state.website_url, L"https://www.halvoro.example");
            sc.extra(&state, &app);
            paint_canvas canvas;
            int width = paint_scale(&kit, 340), height = paint_scale(&kit, 588);
            ASSERT_TRUE(canvas_open(&canvas, width, height, RGB(0, 255, 0)));
            RECT client = {0, 0, width, height};
            main_paint(&kit, canvas.dc, &client, &state);
            layout_buttons_paint(&kit, canvas.dc, state.page, &app);

            EXPECT_EQ(RGB(211, 35, 35), canvas_pixel(&canvas, width - 2, 2)) << dpi;
            if (state.page != PAGE_SIGN_IN) {
                EXPECT_EQ(RGB(255, 199, 44), canvas_pixel(&canvas, width - 4,
                                                          paint_scale(&kit, 70))) << dpi;
            }
            if (state.page == PAGE_DIAL) {
                // Key 4's face, left of its digit: cream, or the wide left rim of the key.
                RECT key = paint_rect(&kit, 41, 254, 58, 58);
                EXPECT_EQ(CLR_CREAM, canvas_pixel(&canvas, key.left + paint_scale(&kit, 10),
                                                  (key.top + key.bottom) / 2)) << dpi;
            }
            EXPECT_TRUE(canvas_save_bmp(&canvas, folder + L"\\" + sc.name + L".bmp"));
            canvas_close(&canvas);
        }
        test_kit_free(&kit);
    }
}

}  // namespace
