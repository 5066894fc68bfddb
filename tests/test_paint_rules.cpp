// The painting's pure decisions: palette rules, header and view texts, which line or bar a
// view shows, the level meter, the stored button styles and each button's look.
#include <gtest/gtest.h>

#include <string>

#include "app/core/app_names.h"
#include "app/core/paint_palette.h"
#include "app/core/paint_rules.h"
#include "app/ui/button_style.h"

namespace {

TEST(PaintPalette, Initials)
{
    // Rules shown by the rows. Letters from up to two words are upper-cased. Punctuation such as
    // an apostrophe or a hyphen splits words. A name with no letters, or whose first character is
    // a digit, gives "#". A digit later in the name still counts as a word start.
    const struct {
        const wchar_t* name;
        const wchar_t* initials;
    } rows[] = {
        {L"Mary-Jane Smith", L"MJ"},
        {L"anna", L"A"},
        {L"o'neil", L"ON"},
        {L" . .", L"#"},
        {L"", L"#"},
        {L"+1 555 0100", L"#"},
        {L"2nd Floor", L"#"},  // a first digit makes it a number, whatever follows
        {L"Anna 2nd", L"A2"},
        {L"\u0434\u043c\u0438\u0442\u0440\u0438\u0439 \u0438\u0432\u0430\u043d\u043e\u0432",
         L"\u0414\u0418"},     // Cyrillic letters are word characters and upper-case too
        {L"\u00e9lodie  -  durand jr", L"\u00c9D"},
    };
    for (const auto& row : rows) {
        // Prefilled with "xx" so a call that writes nothing cannot pass as "#" or any expected
        // value.
        wchar_t out[INITIALS_UNITS] = L"xx";
        make_initials(row.name, out);
        EXPECT_EQ(std::wstring(row.initials), out) << row.name;
    }
}

TEST(PaintPalette, GradientRunsFromRedBelowTheHeaderToDarkRedAtTheBottom)
{
    // The colour stays red through the 56-unit header, which is 84 pixels at 144 DPI, so 83 is red
    // and 85 is not. It reaches dark red at 588 units (882 pixels at 144) and stays there below.
    // Row 322 is the midpoint of 56 and 588.
    const struct {
        int y, dpi;
        COLORREF colour;
    } rows[] = {
        {0, 96, CLR_RED},     {55, 96, CLR_RED},       {56, 96, CLR_RED},
        {83, 144, CLR_RED},   {322, 96, RGB(188, 31, 31)},
        {588, 96, CLR_DARK_RED}, {882, 144, CLR_DARK_RED}, {5000, 96, CLR_DARK_RED},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.colour, header_gradient_colour(row.y, row.dpi)) << row.y << "@" << row.dpi;
    EXPECT_NE(CLR_RED, header_gradient_colour(85, 144));
}

TEST(PaintPalette, Blend)
{
    // Each channel is a + (b - a) x t, truncated. Black to white at 0.5 gives 127.5, read as 127.
    // In the last row, red 200 - 190 x 0.25 = 152.5 gives 152, and green 10 + 190 x 0.25 = 57.5
    // gives 57.
    const struct {
        COLORREF a, b;
        double t;
        COLORREF result;
    } rows[] = {
        {CLR_RED, CLR_WHITE, 0.0, CLR_RED},
        {CLR_YELLOW, CLR_YELLOW, 0.7, CLR_YELLOW},
        {CLR_RED, CLR_WHITE, 1.0, CLR_WHITE},
        {CLR_RED, CLR_WHITE, 0.16, RGB(218, 70, 70)},   // 211 + 44 x 0.16 truncated
        {RGB(0, 0, 0), RGB(255, 255, 255), 0.5, RGB(127, 127, 127)},
        {RGB(200, 10, 90), RGB(10, 200, 90), 0.25, RGB(152, 57, 90)},  // each channel apart
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.result, colour_blend(row.a, row.b, row.t)) << row.t;
}

TEST(PaintRules, LevelMeterSegments)
{
    const struct {
        int running, level, lit;
    } rows[] = {{1, 100, 20}, {1, 50, 10}, {1, 4, 0}, {1, 5, 1}, {0, 100, 0}, {1, 0, 0},
                {1, 250, 20}, {1, -30, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(row.lit, meter_lit_segments(row.running, row.level)) << row.level;
}

TEST(PaintRules, AccountLine)
{
    const struct {
        const wchar_t *display, *user, *extension, *line;
    } rows[] = {
        {L"", L"", L"", L"Not signed in"},
        {L"Anna", L"", L"101", L"Not signed in"},
        {L"", L"anna", L"", L"anna"},
        {L"", L"anna", L"101", L"Ext 101"},
        {L"Anna Berg", L"anna", L"", L"Anna Berg \u00b7 anna"},
        {L"Anna Berg", L"anna", L"101", L"Anna Berg \u00b7 101"},
    };
    for (const auto& row : rows) {
        wchar_t out[ACCOUNT_LINE_UNITS];
        account_line_text(row.display, row.user, row.extension, out, ACCOUNT_LINE_UNITS);
        EXPECT_EQ(std::wstring(row.line), out);
    }
    wchar_t out[ACCOUNT_LINE_UNITS];
    // An empty username still yields the full sentence, with blanks where it would go.
    settings_account_text(L"", L"sip.example", out, ACCOUNT_LINE_UNITS);
    EXPECT_EQ(std::wstring(L"Signed in as   \u00b7  sip.example"), out) << "drawn unsigned too";
    help_version_text(L"Nuv Phone 1.0.3 (PJSIP 2.14)", out, ACCOUNT_LINE_UNITS);
    EXPECT_EQ(std::wstring(L"Nuv Phone 1.0.3 (PJSIP 2.14)  \u00b7  GPLv2+"), out);
    // An 8-unit buffer takes 7 characters and the terminator, so the long line is cut to "A very
    // ".
    wchar_t small[8];
    account_line_text(L"A very long display name", L"u", L"", small, 8);
    EXPECT_EQ(std::wstring(L"A very "), small);
}

TEST(PaintRules, PillTextAndDot)
{
    const struct {
        int reg_state, token;
        const wchar_t* text;
        COLORREF dot;
    } rows[] = {
        {REG_ONLINE, 1, L"Online \u00b7 Paired", CLR_YELLOW},
        {REG_ONLINE, 0, L"Online", CLR_YELLOW},
        {REG_CONNECTING, 1, L"Online", CLR_WHITE},
        {REG_ERROR, 1, L"Online", RGB(255, 180, 176)},
        {REG_OFFLINE, 1, L"Online", RGB(232, 232, 232)},
        {7, 0, L"Online", RGB(232, 232, 232)},
    };
    for (const auto& row : rows) {
        wchar_t out[PILL_TEXT_UNITS];
        pill_text(L"Online", row.reg_state, row.token, out, PILL_TEXT_UNITS);
        EXPECT_EQ(std::wstring(row.text), out) << row.reg_state;
        EXPECT_EQ(row.dot, pill_dot_colour(row.reg_state)) << row.reg_state;
    }
}

TEST(PaintRules, SignInMessagePriorities)
{
    const struct {
        const wchar_t* error;
        int reg_state, code, kind;
        const wchar_t* text;
    } rows[] = {
        {L"Type your username and password.", REG_ERROR, 503, SIGNIN_MESSAGE_ERROR,
         L"Type your username and password."},
        {L"", REG_ERROR, 401, SIGNIN_MESSAGE_NONE, L""},
        {L"", REG_ERROR, 403, SIGNIN_MESSAGE_NONE, L""},
        {L"", REG_ERROR, 408, SIGNIN_MESSAGE_SERVICE,
         L"Can't reach the phone service: No server reply (408)"},
        {L"", REG_ERROR, 0, SIGNIN_MESSAGE_SERVICE,
         L"Can't reach the phone service: No server reply (408)"},
        {L"", REG_OFFLINE, 503, SIGNIN_MESSAGE_NONE, L""},
        {L"", REG_CONNECTING, 408, SIGNIN_MESSAGE_NONE, L""},
    };
    for (const auto& row : rows) {
        wchar_t out[SIGNIN_MESSAGE_UNITS];
        EXPECT_EQ(row.kind, signin_message(row.error, row.reg_state, row.code,
                                           L"No server reply (408)", out, SIGNIN_MESSAGE_UNITS))
            << row.code;
        EXPECT_EQ(std::wstring(row.text), out);
    }
}

TEST(PaintRules, DialBottomLineAndStatusBar)
{
    const struct {
        int dnd, null_audio, microphone, line;
    } lines[] = {
        {1, 0, 0, DIAL_LINE_DND},  // DND wins even without a microphone
        {1, 1, 1, DIAL_LINE_DND},
        {0, 0, 0, DIAL_LINE_NO_MICROPHONE},
        {0, 1, 0, DIAL_LINE_HINT},  // the null audio device needs no microphone
        {0, 0, 1, DIAL_LINE_HINT},
    };
    for (const auto& row : lines)
        EXPECT_EQ(row.line, dial_bottom_line(row.dnd, row.null_audio, row.microphone));

    // The first argument is whether a status message exists. A message wins over any call state,
    // an active or ringing call gives the call bar, and idle gives the footer.
    EXPECT_EQ(STATUS_BAR_MESSAGE, status_bar_kind(1, CALL_ACTIVE));
    EXPECT_EQ(STATUS_BAR_MESSAGE, status_bar_kind(1, CALL_IDLE));
    EXPECT_EQ(STATUS_BAR_CALL, status_bar_kind(0, CALL_ACTIVE));
    EXPECT_EQ(STATUS_BAR_CALL, status_bar_kind(0, CALL_RINGING));
    EXPECT_EQ(STATUS_BAR_FOOTER, status_bar_kind(0, CALL_IDLE));
}

TEST(ButtonStyle, IdsBeyondTheTableAndValuesBeyondTheStylesAreDrawnPlain)
{
    // The table covers ids below 1700. Writes to 1700 are dropped, and a stored value beyond the
    // styles reads back as plain, so 1010 stays plain while 1011 keeps its style.
    button_style_set(1699, STYLE_LINK);
    button_style_set(1700, STYLE_LINK);
    button_style_set(1010, 14);
    button_style_set(1011, STYLE_SIGN_IN);
    EXPECT_EQ((uint32_t)STYLE_LINK, button_style_get(1699));
    EXPECT_EQ((uint32_t)STYLE_PLAIN, button_style_get(1700));
    EXPECT_EQ((uint32_t)STYLE_PLAIN, button_style_get(-1));
    EXPECT_EQ((uint32_t)STYLE_PLAIN, button_style_get(1010));
    EXPECT_EQ((uint32_t)STYLE_SIGN_IN, button_style_get(1011));
}

// The look of one button of the given size at the given place, on a default state.
struct look_case {
    // Defaults: a 72 x 48 button whose top is at 252 units at 96 DPI, so its centre is at 276. The
    // in-call test relies on this.
    int id;
    uint32_t style;
    int pressed = 0;
    int width = 72, height = 48, top = 252;
    int dpi = 96;
    const wchar_t* caption = L"Caption";
};

button_record look_of(const look_case& c, const button_app_state& app)
{
    button_input in = {};
    in.id = c.id;
    in.style = c.style;
    in.pressed = c.pressed;
    in.width = c.width;
    in.height = c.height;
    in.top = c.top;
    in.dpi = c.dpi;
    in.caption = c.caption;
    // Only a pointer to the caller's state is stored, so app must outlive the button_look call.
    in.app = &app;
    button_record look;
    button_look(&in, &look);
    return look;
}

button_app_state app_state()
{
    // All fields are zero, with only the page set to the dial view. PaintDraw uses
    // button_app_state_init instead.
    button_app_state app = {};
    app.page = PAGE_DIAL;
    return app;
}

TEST(ButtonLook, FacesByStyleAndPressedState)
{
    const struct {
        int id;
        uint32_t style;
        int pressed;
        COLORREF fill, border, text;
        int font;
    } rows[] = {
        {1500, STYLE_PLAIN, 0, CLR_CREAM, CLR_RULE, CLR_TEXT, FONT_BOLD},
        {1500, 14, 0, CLR_CREAM, CLR_RULE, CLR_TEXT, FONT_BOLD},  // beyond the styles: plain
        {1002, STYLE_PRIMARY, 1, CLR_DARK_YELLOW, CLR_DARK_YELLOW, CLR_TEXT, FONT_BOLD},
        {1406, STYLE_TRANSFER, 0, CLR_YELLOW, CLR_YELLOW, CLR_TEXT, FONT_BOLD},
        {1404, STYLE_DARK, 1, CLR_TEXT, CLR_TEXT, CLR_WHITE, FONT_BOLD},  // no pressed look
        {1203, STYLE_RED, 1, CLR_DARK_RED, CLR_DARK_RED, CLR_WHITE, FONT_BOLD},
        {1030, STYLE_SECONDARY, 1, RGB(255, 243, 176), CLR_RED, CLR_RED, FONT_TEXT},
        {1410, STYLE_IN_CALL_KEY, 1, CLR_YELLOW, CLR_YELLOW, CLR_TEXT, FONT_KEY_DIGIT},
        {1363, STYLE_SIGN_IN, 0, CLR_RED, CLR_RED, CLR_WHITE, FONT_TITLE},
        {1010, STYLE_DIAL_KEY, 1, CLR_YELLOW, CLR_DARK_YELLOW, CLR_TEXT, FONT_KEY_DIGIT},
        {1010, STYLE_DIAL_KEY, 0, CLR_CREAM, RGB(232, 197, 106), CLR_TEXT, FONT_KEY_DIGIT},
    };
    button_app_state app = app_state();
    for (const auto& row : rows) {
        look_case c;
        c.id = row.id;
        c.style = row.style;
        c.pressed = row.pressed;
        button_record look = look_of(c, app);
        EXPECT_EQ(BUTTON_FACE_ROUND, look.face) << row.id;
        EXPECT_EQ(row.fill, look.fill) << row.id;
        EXPECT_EQ(row.border, look.border) << row.id;
        EXPECT_EQ(row.text, look.text_colour) << row.id;
        EXPECT_EQ(row.font, look.font) << row.id;
    }
}

TEST(ButtonLook, TabsUnderlineTheCurrentPageAndBadgeMissedCalls)
{
    const struct {
        int tab, page, missed;
        int underline;
        const wchar_t* badge;
    } rows[] = {
        {0, PAGE_DIAL, 3, 1, L""},         // the badge is the History tab's alone
        {1, PAGE_DIAL, 3, 0, L"3"},
        {1, PAGE_HISTORY, 150, 1, L"99"},
        {1, PAGE_DIAL, 0, 0, L""},
        {3, PAGE_ADVANCED, 0, 1, L""},     // Settings stays underlined on the Advanced view
        {4, PAGE_SIGN_IN, 0, 0, L""},
    };
    for (const auto& row : rows) {
        button_app_state app = app_state();
        app.page = row.page;
        app.missed_count = row.missed;
        look_case c;
        c.id = ID_TABS + row.tab;
        c.style = STYLE_TAB;
        c.width = 68;
        c.height = 34;
        c.pressed = 1;
        button_record look = look_of(c, app);
        EXPECT_EQ(row.underline, look.underline) << row.tab << "/" << row.page;
        EXPECT_EQ(row.underline ? CLR_RED : CLR_GREY, look.text_colour);
        EXPECT_EQ(row.underline ? CLR_WHITE : RGB(246, 246, 246), look.fill);
        EXPECT_EQ(std::wstring(row.badge), look.badge);
        // The caption gives way to the badge, and leaves the underline's rows free.
        EXPECT_EQ(row.badge[0] ? 68 - 12 : 68, look.caption_rect.right);
        EXPECT_EQ(34 - 3, look.caption_rect.bottom);
    }
}

TEST(ButtonLook, TogglesShowTheirStateInTheCaption)
{
    const struct {
        int id, on;
        const wchar_t* caption;
        COLORREF fill, text;
    } rows[] = {
        {1050, 0, L"\u25cb DND", RGB(255, 246, 168), CLR_TEXT},
        {1050, 1, L"\u25cf DND on", CLR_RED, CLR_WHITE},
        {1051, 0, L"\u25cb Auto answer", RGB(255, 246, 168), CLR_TEXT},
        {1051, 1, L"\u25cf Auto answer", CLR_TEXT, CLR_WHITE},
    };
    for (const auto& row : rows) {
        button_app_state app = app_state();
        app.dnd_enabled = row.id == 1050 && row.on;
        app.auto_answer = row.id == 1051 && row.on;
        look_case c;
        c.id = row.id;
        c.style = STYLE_TOGGLE;
        c.caption = L"window text";
        button_record look = look_of(c, app);
        EXPECT_EQ(std::wstring(row.caption), look.caption);
        EXPECT_EQ(row.fill, look.fill);
        EXPECT_EQ(row.text, look.text_colour);
        EXPECT_EQ(CLR_YELLOW, look.surface);
    }
}

TEST(ButtonLook, InCallButtonsFollowTheGradientAndTheCallState)
{
    button_app_state app = app_state();
    app.muted = 1;
    app.on_hold = 1;
    app.keypad_open = 1;
    app.transfer_panel_open = 1;
    const struct {
        int id, pressed;
        const wchar_t* caption;
        int active;
    } rows[] = {
        {ID_MUTE_BUTTON, 0, L"Unmute", 1}, {ID_MUTE_BUTTON, 1, L"Unmute", 1}, {ID_HOLD_BUTTON, 0, L"Resume", 1},
        {ID_KEYPAD_BUTTON, 0, L"Caption", 1}, {ID_TRANSFER_OPEN_BUTTON, 1, L"Caption", 1},
        {ID_PARK_BUTTON, 0, L"Caption", 0},  // Park call is never active
    };
    for (const auto& row : rows) {
        look_case c;
        c.id = row.id;
        c.style = STYLE_IN_CALL;
        c.pressed = row.pressed;
        button_record look = look_of(c, app);
        EXPECT_EQ(std::wstring(row.caption), look.caption) << row.id;
        EXPECT_EQ(row.active ? CLR_YELLOW : CLR_WHITE, row.active ? look.fill : look.text_colour);
        // Radius 14 for every in-call button at 96 DPI.
        EXPECT_EQ(14, look.radius);
    }
    // Not active: the gradient at the button's centre, lightened more while pressed.
    button_app_state idle = app_state();
    look_case c;
    c.id = ID_MUTE_BUTTON;
    c.style = STYLE_IN_CALL;
    // The surface is the gradient at the button's centre, 252 + 48 / 2 = 276. The fill blends it
    // toward white by 0.16 at rest and by 0.3 while pressed.
    COLORREF surface = header_gradient_colour(252 + 24, 96);
    button_record look = look_of(c, idle);
    EXPECT_EQ(surface, look.surface);
    EXPECT_EQ(colour_blend(surface, CLR_WHITE, 0.16), look.fill);
    EXPECT_EQ(std::wstring(L"Caption"), look.caption);
    c.pressed = 1;
    EXPECT_EQ(colour_blend(surface, CLR_WHITE, 0.3), look_of(c, idle).fill);
    c.top = 500;
    // Moving the top to 500 moves the centre to 524, and the surface follows.
    EXPECT_EQ(header_gradient_colour(524, 96), look_of(c, idle).surface);
}

TEST(ButtonLook, DialKeysLettersAndSpeedDialMark)
{
    button_app_state app = app_state();
    app.speed_keys = 1u << 5;
    const struct {
        int k;
        const wchar_t* letters;
        int dot;
    } rows[] = {{0, nullptr, 0}, {1, L"ABC", 0}, {4, L"JKL", 1}, {6, L"PQRS", 0},
                {9, nullptr, 0}, {10, L"+", 0},  {11, nullptr, 0}};
    for (const auto& row : rows) {
        look_case c;
        c.id = ID_DIAL_KEYS + row.k;
        c.style = STYLE_DIAL_KEY;
        c.width = c.height = 58;
        button_record look = look_of(c, app);
        EXPECT_EQ(row.letters == nullptr, look.letters == nullptr) << row.k;
        if (row.letters && look.letters) {
            EXPECT_EQ(std::wstring(row.letters), look.letters);
        }
        // Without letters the digit is centred in the whole key.
        EXPECT_EQ(row.letters ? 58 - 20 + 5 : 58, look.caption_rect.bottom) << row.k;
        EXPECT_EQ(row.dot, look.speed_dot) << row.k;
    }
    // A speed key 10 or 0 has no key to mark.
    app.speed_keys = 1u << 0 | 1u << 10;
    for (int k = 0; k < 12; k++) {
        look_case c;
        c.id = ID_DIAL_KEYS + k;
        c.style = STYLE_DIAL_KEY;
        EXPECT_EQ(0, look_of(c, app).speed_dot) << k;
    }
}

TEST(ButtonLook, LinksFiltersAndTheBackspaceKey)
{
    button_app_state app = app_state();
    app.history_filter = 2;
    look_case c;
    c.style = STYLE_LINK;
    // The suggestion link has no face and left-aligned text. Other links, here 1392, are centred,
    // and a pressed link turns dark red.
    c.id = ID_SUGGESTION_LINK;
    button_record look = look_of(c, app);
    EXPECT_EQ(BUTTON_FACE_NONE, look.face);
    EXPECT_EQ((uint32_t)(DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS), look.text_flags);
    c.id = 1392;
    c.pressed = 1;
    look = look_of(c, app);
    EXPECT_EQ((uint32_t)(DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS), look.text_flags);
    EXPECT_EQ(CLR_DARK_RED, look.text_colour);

    c = look_case();
    c.style = STYLE_FILTER;
    // Filter 2 matches history_filter, so it fills red. Filter 0, even pressed, stays white.
    c.id = ID_HISTORY_FILTERS + 2;
    EXPECT_EQ(CLR_RED, look_of(c, app).fill);
    c.id = ID_HISTORY_FILTERS;
    c.pressed = 1;
    EXPECT_EQ(CLR_WHITE, look_of(c, app).fill);

    c = look_case();
    // Only the backspace id draws its glyph. The caption text is then cleared so the character is
    // not drawn as well.
    c.id = ID_BACKSPACE;
    c.style = STYLE_SECONDARY;
    c.caption = L"\u232b";
    look = look_of(c, app);
    EXPECT_EQ(1, look.backspace_glyph);
    EXPECT_EQ(std::wstring(L""), look.caption);
}

}  // namespace
