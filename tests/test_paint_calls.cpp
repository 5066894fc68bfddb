// The call screens read back from memory bitmaps: the gradient band by band, the avatar's
// yellow and the halo, and each line's text found by its ink, whose extent is compared with
// the ink of the text it should show, drawn in the font it should have.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdlib.h>
#include <string>

#include "app/core/app_names.h"
#include "app/ui/main_paint.h"
#include "test_paint_canvas.h"

namespace {

const COLORREF background = RGB(10, 200, 10);
const COLORREF halo = RGB(230, 108, 39);

call_screen_state call_of(int call_state, const wchar_t* name, const wchar_t* number)
{
    call_screen_state s = {};
    s.call_state = call_state;
    if (name || number) {
        s.has_record = 1;
        wcscpy(s.name, name ? name : L"");
        wcscpy(s.number, number ? number : L"");
    }
    return s;
}

// Where ink lies in a band of rows: the columns of the pixels that differ from the band's
// own column 0, which nothing on the call screens reaches (the gradient runs across).
struct ink {
    int count = 0;
    int left = 0, right = 0;  // first and last column with ink
};

class PaintCalls : public ::testing::Test {
protected:
    paint_canvas canvas;

    void SetUp() override { ASSERT_TRUE(canvas_open(&canvas, 560, 940, background)); }
    void TearDown() override { canvas_close(&canvas); }

    // The whole window painted with the call screen from `call` at dx, dy.
    void paint(const paint_kit* kit, const call_screen_state& call, int dx = 0, int dy = 0)
    {
        canvas_close(&canvas);
        ASSERT_TRUE(canvas_open(&canvas, 560, 940, background));
        main_paint_state state;
        main_paint_state_init(&state);
        state.call_state = call.call_state;
        state.call = call;
        RECT client = {dx, dy, dx + paint_scale(kit, 340), dy + paint_scale(kit, 588)};
        main_paint(kit, canvas.dc, &client, &state);
    }

    // Ink in the rows top to top + height (96 DPI) across the window.
    ink ink_in(const paint_kit* kit, int top, int height)
    {
        ink found;
        int y0 = paint_scale(kit, top), y1 = y0 + paint_scale(kit, height);
        for (int y = y0; y < y1; y++) {
            COLORREF row = canvas_pixel(&canvas, 0, y);
            for (int x = 1; x < paint_scale(kit, 340); x++) {
                if (canvas_pixel(&canvas, x, y) == row)
                    continue;
                found.left = found.count ? std::min(found.left, x) : x;
                found.right = found.count ? std::max(found.right, x) : x;
                found.count++;
            }
        }
        return found;
    }

    // The ink of text in the kit's font, drawn black on white and centred across the
    // window's width on a canvas of its own: what a centred line must match whatever colour
    // it is drawn in.
    static ink reference_ink(const paint_kit* kit, int font, const wchar_t* text)
    {
        ink found;
        paint_canvas scratch;
        int width = paint_scale(kit, 340);
        if (!canvas_open(&scratch, width, 200, CLR_WHITE))
            return found;
        RECT r = {0, 10, width, 190};
        paint_text(kit, scratch.dc, text, font, RGB(0, 0, 0), &r, DT_SINGLELINE | DT_CENTER);
        for (int y = 0; y < scratch.height; y++)
            for (int x = 0; x < scratch.width; x++)
                if (canvas_pixel(&scratch, x, y) != CLR_WHITE) {
                    found.left = found.count ? std::min(found.left, x) : x;
                    found.right = found.count ? std::max(found.right, x) : x;
                    found.count++;
                }
        canvas_close(&scratch);
        return found;
    }
};

TEST_F(PaintCalls, GradientRunsInBandsOfTwoRowsUnderTheHeaderAndOverTheStatusBar)
{
    for (int dpi : {96, 144}) {
        paint_kit kit;
        test_kit_make(&kit, dpi, 1);
        for (int call_state : {CALL_RINGING, CALL_ACTIVE}) {
            paint(&kit, call_of(call_state, L"Anna Berg", L"1002"), 20, 30);
            const int top = paint_scale(&kit, 56), bar = paint_scale(&kit, 568);
            EXPECT_EQ(CLR_DARK_RED, canvas_pixel(&canvas, 22, 30 + top - 1))
                << "the header's bottom stripe stays at " << dpi;
            int wrong = 0;
            for (int y = top; y < bar; y++) {
                COLORREF band = header_gradient_colour(y - (y - top) % 2, dpi);
                wrong += canvas_pixel(&canvas, 22, 30 + y) != band;
                wrong += canvas_pixel(&canvas, 20 + paint_scale(&kit, 340) - 1, 30 + y) != band;
            }
            EXPECT_EQ(0, wrong) << "rows off the gradient at " << dpi << ", state "
                                << call_state;
            EXPECT_EQ(CLR_DARK_RED, canvas_pixel(&canvas, 22, 30 + bar + 2))
                << "the status bar over the gradient's last band";
            EXPECT_EQ(background, canvas_pixel(&canvas, 20 + paint_scale(&kit, 340), 30 + top))
                << "nothing right of the window";
        }
        // Half-way down the window at 96 DPI the gradient is 188, 31, 31.
        if (dpi == 96) {
            EXPECT_EQ(RGB(188, 31, 31), canvas_pixel(&canvas, 22, 30 + 322));
        }
        test_kit_free(&kit);
    }
}

TEST_F(PaintCalls, AvatarDiscsAreYellowAndTheRingingOneHasAnOrangeHalo)
{
    for (int gdiplus = 0; gdiplus < 2; gdiplus++) {
        for (int dpi : {96, 120, 144}) {
            paint_kit kit;
            test_kit_make(&kit, dpi, gdiplus);
            const paint_kit* k = &kit;
            const int cx = paint_scale(k, 340) / 2;
            std::string at = std::to_string(dpi) + " DPI, GDI+ " + std::to_string(gdiplus);

            paint(k, call_of(CALL_ACTIVE, L"Anna Berg", L"1002"));
            // The disc of 60 at row 90, above its letters; the gradient beside it.
            EXPECT_EQ(CLR_YELLOW, canvas_pixel(&canvas, cx, paint_scale(k, 98))) << at;
            EXPECT_EQ(header_gradient_colour(paint_scale(k, 120), dpi),
                      canvas_pixel(&canvas, cx - paint_scale(k, 36), paint_scale(k, 120)))
                << at;

            paint(k, call_of(CALL_RINGING, L"Anna Berg", L"1002"));
            const int cy = paint_scale(k, 140);
            EXPECT_EQ(CLR_YELLOW, canvas_pixel(&canvas, cx, cy - paint_scale(k, 34))) << at;
            EXPECT_EQ(halo, canvas_pixel(&canvas, cx, cy - paint_scale(k, 54))) << at;
            EXPECT_EQ(halo, canvas_pixel(&canvas, cx + paint_scale(k, 46), cy)) << at;
            // Beyond the outer halo of 58: the gradient again.
            int y = cy - paint_scale(k, 62);
            EXPECT_EQ(header_gradient_colour(y - (y - paint_scale(k, 56)) % 2, dpi),
                      canvas_pixel(&canvas, cx, y)) << at;
            test_kit_free(&kit);
        }
    }
}

// Each line of the screens at 96 and 144 DPI: whether it has ink, and when it has, that the
// ink is centred and as wide as the text it should show in its font.
TEST_F(PaintCalls, EachLineShowsItsTextInItsFont)
{
    const struct {
        const char* why;
        call_screen_state call;
        int top, height;        // the line's rows at 96 DPI
        int font;               // with text: the font it is drawn in
        const wchar_t* text;    // null: no ink at all
    } rows[] = {
        {"in call: the name in the main line", call_of(CALL_ACTIVE, L"Anna Berg", L"1002"),
         156, 38, FONT_LARGE, L"Anna Berg"},
        {"in call: the number under the name", call_of(CALL_ACTIVE, L"Anna Berg", L"1002"),
         194, 20, FONT_TEXT, L"1002"},
        {"in call without a name: the number in the main line",
         call_of(CALL_ACTIVE, L"", L"+44 20 7946 0018"), 156, 38, FONT_LARGE,
         L"+44 20 7946 0018"},
        {"in call without a name: the number only once",
         call_of(CALL_ACTIVE, L"", L"+44 20 7946 0018"), 194, 20, 0, nullptr},
        {"ringing without a name: the number in the main line",
         call_of(CALL_RINGING, L"", L"+44 20 7946 0018"), 234, 38, FONT_LARGE,
         L"+44 20 7946 0018"},
        {"ringing without a name: the number again under it",
         call_of(CALL_RINGING, L"", L"+44 20 7946 0018"), 274, 20, FONT_TEXT,
         L"+44 20 7946 0018"},
        {"ringing", call_of(CALL_RINGING, L"Anna Berg", L"1002"), 212, 18, FONT_BOLD,
         L"INCOMING CALL"},
        {"ringing", call_of(CALL_RINGING, L"Anna Berg", L"1002"), 422, 18, FONT_SMALL,
         L"Enter answers  \u00b7  Esc declines"},
        {"ringing without a record: no name line", call_of(CALL_RINGING, nullptr, nullptr),
         234, 60, 0, nullptr},
        {"an ended call: no avatar, no name", call_of(CALL_ACTIVE, nullptr, nullptr), 90, 124,
         0, nullptr},
        {"an ended call: the timer at 00:00", call_of(CALL_ACTIVE, nullptr, nullptr), 214, 34,
         FONT_TIMER, L"00:00"},
        {"the keypad's hint replaces the muted line",
         [] { auto c = call_of(CALL_ACTIVE, L"A", L"1"); c.keypad_open = c.muted = 1;
              return c; }(), 306, 20, FONT_SMALL, L"Type or tap digits"},
        {"the digits sent, in bold",
         [] { auto c = call_of(CALL_ACTIVE, L"A", L"1"); c.keypad_open = 1;
              wcscpy(c.dtmf_display, L"*70#"); return c; }(), 306, 20, FONT_BOLD, L"*70#"},
        {"muted", [] { auto c = call_of(CALL_ACTIVE, L"A", L"1"); c.muted = 1; return c; }(),
         306, 18, FONT_SMALL_BOLD, L"Microphone muted"},
        {"neither keypad nor mute", call_of(CALL_ACTIVE, L"A", L"1"), 306, 20, 0, nullptr},
        {"no sound device, in call",
         [] { auto c = call_of(CALL_ACTIVE, L"A", L"1"); c.null_audio = 1; return c; }(),
         492, 16, FONT_SMALL, L"No speaker/microphone found"},
        {"no sound device, ringing: no line",
         [] { auto c = call_of(CALL_RINGING, L"A", L"1"); c.null_audio = 1; return c; }(),
         492, 16, 0, nullptr},
        {"the status line under the header",
         [] { auto c = call_of(CALL_ACTIVE, L"A", L"1"); wcscpy(c.call_status_text, L"On hold");
              return c; }(), 66, 18, FONT_BOLD, L"On hold"},
        {"the clock set back: 00:00, never a negative time",
         [] { auto c = call_of(CALL_ACTIVE, L"A", L"1"); c.connected = 1;
              c.connect_time = 7000; c.now = 6990; return c; }(), 214, 34, FONT_TIMER,
         L"00:00"},
        {"100 minutes: the minutes do not wrap",
         [] { auto c = call_of(CALL_ACTIVE, L"A", L"1"); c.connected = 1;
              c.connect_time = 1000; c.now = 7000; return c; }(), 214, 34, FONT_TIMER,
         L"100:00"},
    };
    for (int dpi : {96, 144}) {
        paint_kit kit;
        test_kit_make(&kit, dpi, 1);
        const paint_kit* k = &kit;
        for (const auto& row : rows) {
            paint(k, row.call);
            ink found = ink_in(k, row.top, row.height);
            std::string at = std::string(row.why) + " at " + std::to_string(dpi);
            if (!row.text) {
                EXPECT_EQ(0, found.count) << at;
                continue;
            }
            ASSERT_GT(found.count, 0) << at;
            // The faintest edge pixels of white on red and of black on white may differ by
            // one; a font one step off, or another text, is many pixels off.
            int slack = dpi / 96 + 1;
            ink expected = reference_ink(k, row.font, row.text);
            EXPECT_NEAR(expected.left, found.left, slack) << at;
            EXPECT_NEAR(expected.right, found.right, slack) << at;
        }
        test_kit_free(&kit);
    }
}

// The avatar's letters, as the red ink inside the yellow disc: the initials of the name, of
// the number when there is none (a number has "#"), and "Nuv" on a ringing screen that has
// no record.
TEST_F(PaintCalls, AvatarLettersFollowTheCaller)
{
    const struct {
        call_screen_state call;
        int font;
        const wchar_t* letters;
    } rows[] = {
        {call_of(CALL_RINGING, L"mary-jane smith", L"1002"), FONT_AVATAR, L"MJ"},
        {call_of(CALL_RINGING, L"", L"+44 20 7946 0018"), FONT_AVATAR, L"#"},
        {call_of(CALL_RINGING, nullptr, nullptr), FONT_AVATAR, L"Nuv"},
        {call_of(CALL_ACTIVE, L"Anna Berg", L"1002"), FONT_HEADING, L"AB"},
    };
    paint_kit kit;
    test_kit_make(&kit, 144, 1);
    const paint_kit* k = &kit;
    for (const auto& row : rows) {
        paint(k, row.call);
        bool ringing = row.call.call_state == CALL_RINGING;
        RECT disc = ringing ? paint_rect(k, 128, 98, 84, 84) : paint_rect(k, 140, 90, 60, 60);
        // Inside the disc only: its square's corners hold the halo and the gradient.
        int r = (disc.right - disc.left) / 2 - 2;
        int cx = (disc.left + disc.right) / 2, cy = (disc.top + disc.bottom) / 2;
        int left = disc.right, right = disc.left - 1;
        for (int y = disc.top; y < disc.bottom; y++)
            for (int x = disc.left; x < disc.right; x++) {
                COLORREF c = canvas_pixel(&canvas, x, y);
                bool inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
                // Red on yellow: green falls well below the yellow's 199.
                if (inside && GetRValue(c) > 150 && GetGValue(c) < 80) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        ink expected = reference_ink(k, row.font, row.letters);
        EXPECT_NEAR(expected.right + 1 - expected.left, right + 1 - left, 2) << std::string(
            row.letters, row.letters + wcslen(row.letters)).c_str();
    }
    test_kit_free(&kit);
}

}  // namespace
