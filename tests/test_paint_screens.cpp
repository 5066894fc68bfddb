// Every view of the main window and the call screens painted with their buttons at 96, 120
// and 144 DPI, saved as BMP under artifacts/paint/<dpi>dpi/ of the build tree for the
// contact sheet, with exact pixels read from the header, the toggle band and a dial key's
// face; and a sheet of every button style as it is and pressed
// (artifacts/paint/buttons-<dpi>dpi), each checked for the face it shows and for whether
// pressing it changes its look.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/core/app_names.h"
#include "app/core/paint_palette.h"
#include "app/ui/button_paint.h"
#include "app/ui/button_style.h"
#include "app/ui/main_paint.h"
#include "test_paint_canvas.h"

namespace {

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

// A call on the screen, from Anna Berg (1002), connected 62:05 ago while in call.
void call_on_screen(main_paint_state* s, int call_state, const wchar_t* name)
{
    s->call_state = s->call.call_state = call_state;
    s->call.has_record = 1;
    wcscpy(s->call.name, name);
    wcscpy(s->call.number, L"+44 20 7946 0018");
    if (call_state == CALL_ACTIVE) {
        s->call.connected = 1;
        s->call.connect_time = 1765000000;
        s->call.now = 1765000000 + 3725;
        wcscpy(s->call.call_status_text, L"Connected");
    }
}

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
    {L"history", PAGE_HISTORY, true, [](main_paint_state* s, button_app_state* a) {
         a->history_filter = 1;
         wcscpy(s->display_name, L"Margaret Montgomery-Smithson");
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
    {L"call-incoming", PAGE_DIAL, true, [](main_paint_state* s, button_app_state*) {
         call_on_screen(s, CALL_RINGING, L"Anna Berg");
     }},
    {L"call-incoming-unknown", PAGE_DIAL, true, [](main_paint_state* s, button_app_state*) {
         call_on_screen(s, CALL_RINGING, L"");
         s->call.null_audio = 1;
     }},
    {L"call-in-call", PAGE_DIAL, true, [](main_paint_state* s, button_app_state*) {
         call_on_screen(s, CALL_ACTIVE, L"Anna Berg");
         s->call.null_audio = 1;
     }},
    {L"call-muted-held", PAGE_DIAL, true, [](main_paint_state* s, button_app_state* a) {
         call_on_screen(s, CALL_ACTIVE, L"");
         s->call.muted = a->muted = 1;
         a->on_hold = 1;
         wcscpy(s->call.call_status_text, L"On hold");
     }},
    {L"call-keypad", PAGE_DIAL, true, [](main_paint_state* s, button_app_state* a) {
         call_on_screen(s, CALL_ACTIVE, L"Margaret Montgomery-Smithson of Accounts");
         s->call.keypad_open = a->keypad_open = 1;
         s->call.muted = a->muted = 1;
         wcscpy(s->call.dtmf_display, L"*70#12");
     }},
    {L"call-transfer", PAGE_DIAL, true, [](main_paint_state* s, button_app_state* a) {
         call_on_screen(s, CALL_ACTIVE, L"Anna Berg");
         a->transfer_panel_open = 1;
         wcscpy(s->status_text, L"Transfer failed: 404 Not Found");
     }},
    {L"call-ended", PAGE_DIAL, true, [](main_paint_state* s, button_app_state*) {
         s->call_state = s->call.call_state = CALL_ACTIVE;
         wcscpy(s->call.call_status_text, L"Call ended");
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
        std::wstring folder = paint_artifacts_folder(std::to_wstring(dpi) + L"dpi");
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
            if (state.call_state != CALL_IDLE)
                call_buttons_paint(&kit, canvas.dc, state.call_state, &app);
            else
                layout_buttons_paint(&kit, canvas.dc, state.page, &app);

            EXPECT_EQ(RGB(211, 35, 35), canvas_pixel(&canvas, width - 2, 2)) << dpi;
            if (state.call_state == CALL_IDLE && state.page != PAGE_SIGN_IN) {
                EXPECT_EQ(RGB(255, 199, 44), canvas_pixel(&canvas, width - 4,
                                                          paint_scale(&kit, 70))) << dpi;
            }
            if (state.call_state == CALL_IDLE && state.page == PAGE_DIAL) {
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

// The face of a translucent in-call button: the call gradient at the button's centre
// lightened toward white, by 0.16 as it is and by 0.3 while pressed.
const COLORREF TRANSLUCENT = 0xFF000000;

// One sample of a button for the sheet of every style: its id and style, its 96-DPI size
// and top in the client area (which sets the call gradient behind it), and what it shows;
// then what the painting rules give it: the colour that covers most of it, as it is and
// pressed (the surface, for a link, which has no face), and whether pressing it changes
// its look at all (a link's caption darkens on an unchanged surface).
struct button_sample {
    int id;
    uint32_t style;
    const wchar_t* caption;
    int w, h, top;
    void (*state)(button_app_state* app);
    COLORREF face, pressed_face;
    bool pressed_look;
};

void idle(button_app_state*) {}

const COLORREF INACTIVE_TAB = RGB(246, 246, 246);
const COLORREF TOGGLE_FACE = RGB(255, 246, 168);
const COLORREF SECONDARY_PRESSED = RGB(255, 243, 176);

const button_sample samples[] = {
    {1500, STYLE_PLAIN, L"Plain", 120, 30, 120, idle, CLR_CREAM, CLR_CREAM, false},
    {1014, STYLE_DIAL_KEY, L"5", 58, 58, 254,
     [](button_app_state* a) { a->speed_keys = 1u << 5; }, CLR_CREAM, CLR_YELLOW, true},
    {1020, STYLE_DIAL_KEY, L"0", 58, 58, 378, idle, CLR_CREAM, CLR_YELLOW, true},
    {1019, STYLE_DIAL_KEY, L"*", 58, 58, 378, idle, CLR_CREAM, CLR_YELLOW, true},
    {1002, STYLE_PRIMARY, L"Call", 180, 46, 446, idle, CLR_YELLOW, CLR_DARK_YELLOW, true},
    {1404, STYLE_DARK, L"Hang up", 160, 50, 514, idle, CLR_TEXT, CLR_TEXT, false},
    {1041, STYLE_TAB, L"History", 68, 34, 86, [](button_app_state* a) { a->missed_count = 150; },
     INACTIVE_TAB, INACTIVE_TAB, false},
    {1043, STYLE_TAB, L"Settings", 68, 34, 86,
     [](button_app_state* a) { a->page = PAGE_ADVANCED; }, CLR_WHITE, CLR_WHITE, false},
    {1050, STYLE_TOGGLE, L"DND", 112, 22, 60, idle, TOGGLE_FACE, TOGGLE_FACE, false},
    {1050, STYLE_TOGGLE, L"DND", 112, 22, 60,
     [](button_app_state* a) { a->dnd_enabled = 1; }, CLR_RED, CLR_RED, false},
    {1051, STYLE_TOGGLE, L"Auto answer", 124, 22, 60,
     [](button_app_state* a) { a->auto_answer = 1; }, CLR_TEXT, CLR_TEXT, false},
    {1203, STYLE_RED, L"Add", 90, 26, 189, idle, CLR_RED, CLR_DARK_RED, true},
    {1030, STYLE_SECONDARY, L"Voicemail", 92, 26, 502, idle, CLR_WHITE, SECONDARY_PRESSED, true},
    {1001, STYLE_SECONDARY, L"\u232b", 36, 32, 132, idle, CLR_WHITE, SECONDARY_PRESSED, true},
    {1400, STYLE_IN_CALL, L"Mute", 72, 48, 252, idle, TRANSLUCENT, TRANSLUCENT, true},
    {1400, STYLE_IN_CALL, L"Mute", 72, 48, 252, [](button_app_state* a) { a->muted = 1; },
     CLR_YELLOW, CLR_YELLOW, false},
    {1401, STYLE_IN_CALL, L"Hold", 72, 48, 252, [](button_app_state* a) { a->on_hold = 1; },
     CLR_YELLOW, CLR_YELLOW, false},
    {1407, STYLE_IN_CALL, L"Park call (*70)", 292, 28, 364, idle, TRANSLUCENT, TRANSLUCENT, true},
    {1102, STYLE_FILTER, L"Missed", 70, 24, 128,
     [](button_app_state* a) { a->history_filter = 1; }, CLR_RED, CLR_RED, false},
    {1103, STYLE_FILTER, L"Received", 80, 24, 128, idle, CLR_WHITE, CLR_WHITE, false},
    {1406, STYLE_TRANSFER, L"Transfer", 90, 28, 328, idle, CLR_YELLOW, CLR_DARK_YELLOW, true},
    {1410, STYLE_IN_CALL_KEY, L"1", 72, 38, 328, idle, CLR_WHITE, CLR_YELLOW, true},
    {1003, STYLE_LINK, L"Call Anna Berg (102)", 314, 20, 170, idle, CLR_WHITE, CLR_WHITE, true},
    {1363, STYLE_SIGN_IN, L"Sign in", 240, 42, 398, idle, CLR_RED, CLR_DARK_RED, true},
};

// The colour the rules give a sample's face at dpi, as it is or pressed.
COLORREF face_expected(const paint_kit* kit, const button_sample& b, int dpi, bool pressed)
{
    COLORREF face = pressed ? b.pressed_face : b.face;
    if (face != TRANSLUCENT)
        return face;
    int centre = paint_scale(kit, b.top) + paint_scale(kit, b.h) / 2;
    return colour_blend(header_gradient_colour(centre, dpi), CLR_WHITE, pressed ? 0.3 : 0.16);
}

// What a button's picture at `r` of the canvas holds.
struct button_picture {
    COLORREF commonest = 0;  // the colour of most of its pixels
    int red = 0, dark_red = 0;  // pixels of CLR_RED and CLR_DARK_RED
};

button_picture picture_of(const paint_canvas* canvas, const RECT& r)
{
    std::map<COLORREF, int> counts;
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++)
            counts[canvas_pixel(canvas, x, y)]++;
    button_picture p;
    int most = 0;
    for (const auto& c : counts)
        if (c.second > most) {
            most = c.second;
            p.commonest = c.first;
        }
    p.red = counts[CLR_RED];
    p.dark_red = counts[CLR_DARK_RED];
    return p;
}

// The pixels in which the button pictures at a and b (of one size) differ.
int pixels_apart(const paint_canvas* canvas, const RECT& a, const RECT& b)
{
    int apart = 0;
    for (int y = 0; y < a.bottom - a.top; y++)
        for (int x = 0; x < a.right - a.left; x++)
            apart += canvas_pixel(canvas, a.left + x, a.top + y) !=
                     canvas_pixel(canvas, b.left + x, b.top + y);
    return apart;
}

std::string rgb(COLORREF c)
{
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
           std::to_string(GetBValue(c));
}

// Every style, as it is and pressed side by side, each on the surface it sits on: the face
// each shows is the one of the painting rules, and pressing changes the look exactly where
// the rules give the style a pressed look.
TEST(PaintScreens, EveryButtonStyleAsItIsAndPressed)
{
    for (int dpi : {96, 144}) {
        paint_kit kit;
        test_kit_make(&kit, dpi, 1);
        int row_gap = paint_scale(&kit, 8);
        int height = row_gap;
        for (const button_sample& b : samples)
            height += paint_scale(&kit, b.h) + row_gap;
        paint_canvas canvas;
        int width = 2 * paint_scale(&kit, 300) + 3 * row_gap;
        ASSERT_TRUE(canvas_open(&canvas, width, height, RGB(136, 136, 136)));
        int y = row_gap;
        for (const button_sample& b : samples) {
            button_app_state app;
            button_app_state_init(&app);
            b.state(&app);
            RECT drawn[2];
            for (int pressed = 0; pressed < 2; pressed++) {
                button_input in = {};
                in.id = b.id;
                in.style = b.style;
                in.pressed = pressed;
                in.width = paint_scale(&kit, b.w);
                in.height = paint_scale(&kit, b.h);
                in.top = paint_scale(&kit, b.top);
                in.dpi = dpi;
                in.caption = b.caption;
                in.app = &app;
                button_record look;
                button_look(&in, &look);
                int x = row_gap + pressed * (paint_scale(&kit, 300) + row_gap);
                RECT band = {x, y - row_gap / 2, x + paint_scale(&kit, 300),
                             y + in.height + row_gap / 2};
                fill_solid(canvas.dc, &band, look.surface);
                drawn[pressed] = {x + row_gap, y, x + row_gap + in.width, y + in.height};
                button_paint(&kit, canvas.dc, &drawn[pressed], &look);
            }
            y += paint_scale(&kit, b.h) + row_gap;

            std::string sample = "style " + std::to_string(b.style) + " id " +
                                 std::to_string(b.id) + " at " + std::to_string(dpi) + " DPI";
            button_picture as_is = picture_of(&canvas, drawn[0]);
            button_picture held = picture_of(&canvas, drawn[1]);
            EXPECT_EQ(rgb(face_expected(&kit, b, dpi, false)), rgb(as_is.commonest)) << sample;
            EXPECT_EQ(rgb(face_expected(&kit, b, dpi, true)), rgb(held.commonest))
                << sample << ", pressed";
            int apart = pixels_apart(&canvas, drawn[0], drawn[1]);
            if (b.pressed_look) {
                EXPECT_LT(0, apart) << sample << ": pressed, it looks as it is";
            } else {
                EXPECT_EQ(0, apart) << sample << ": pressing it changes its look";
            }
            if (b.style == STYLE_LINK) {
                // The text's smoothing gives a few edge pixels of either colour.
                EXPECT_GT(as_is.red, as_is.dark_red) << sample << ": the caption is not red";
                EXPECT_GT(held.dark_red, held.red)
                    << sample << ": pressed, the caption is not dark red";
            }
        }
        std::wstring name = L"\\buttons-" + std::to_wstring(dpi) + L"dpi.bmp";
        EXPECT_TRUE(canvas_save_bmp(&canvas, paint_artifacts_folder() + name));
        canvas_close(&canvas);
        test_kit_free(&kit);
    }
}

}  // namespace
