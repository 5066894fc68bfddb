// The decisions behind the main window's painting and its buttons' looks.
#include "app/core/paint_rules.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "app/core/app_names.h"
#include "app/core/button_styles.h"
#include "app/core/paint_palette.h"
#include "app/core/text_utf.h"

// Colours that only the buttons use.
static const COLORREF dial_key_border = 0x6AC5E8;     // 232, 197, 106
static const COLORREF tab_inactive = 0xF6F6F6;        // 246, 246, 246
static const COLORREF toggle_face = 0xA8F6FF;         // 255, 246, 168
static const COLORREF secondary_pressed = 0xB0F3FF;   // 255, 243, 176

// Indexed by a dial key's offset from ID_DIAL_KEYS (0 to 11). An empty entry means the key gets no
// letters line.
static const wchar_t* const dial_key_letters[12] = {
    L"", L"ABC", L"DEF", L"GHI", L"JKL", L"MNO", L"PQRS", L"TUV", L"WXYZ", L"", L"+", L""};

void account_line_text(const wchar_t* display_name, const wchar_t* username,
                       const wchar_t* extension, wchar_t* out, int32_t units)
{
    // Without a username the other fields are ignored. With no display name, extension "201" gives
    // "Ext 201", and an empty extension gives the username alone.
    if (!username[0])
        text_format(out, units, L"Not signed in");
    else if (!display_name[0])
        text_format(out, units, L"%ls%ls", extension[0] ? L"Ext " : L"",
                    extension[0] ? extension : username);
    else
        text_format(out, units, L"%ls \u00b7 %ls", display_name,
                    extension[0] ? extension : username);
}

void settings_account_text(const wchar_t* username, const wchar_t* domain, wchar_t* out,
                           int32_t units)
{
    text_format(out, units, L"Signed in as %ls  \u00b7  %ls", username, domain);
}

void help_version_text(const wchar_t* engine_version, wchar_t* out, int32_t units)
{
    text_format(out, units, L"%ls  \u00b7  GPLv2+", engine_version);
}

void pill_text(const wchar_t* account_status, int32_t reg_state, int32_t crm_has_token,
               wchar_t* out, int32_t units)
{
    wchar_t status[ACCOUNT_STATUS_UNITS];
    // The status is first copied into a buffer of ACCOUNT_STATUS_UNITS, so a long status is cut
    // there before " · Paired" is appended.
    text_copy(account_status, -1, status, ACCOUNT_STATUS_UNITS);
    if (crm_has_token && reg_state == REG_ONLINE)
        text_format(out, units, L"%ls \u00b7 Paired", status);
    else
        text_format(out, units, L"%ls", status);
}

COLORREF pill_dot_colour(int32_t reg_state)
{
    switch (reg_state) {
    case REG_ONLINE:
        return CLR_YELLOW;
    case REG_CONNECTING:
        return CLR_WHITE;
    case REG_ERROR:
        return 0xB0B4FF;  // 255, 180, 176
    }
    // Any other reg_state, including values outside REG_*, gets this light grey.
    return 0xE8E8E8;      // 232, 232, 232
}

int32_t signin_message(const wchar_t* signin_error, int32_t reg_state, int32_t last_reg_code,
                       const wchar_t* account_status, wchar_t* out, int32_t units)
{
    // Cleared first, so a SIGNIN_MESSAGE_NONE result leaves out empty.
    out[0] = 0;
    if (signin_error[0]) {
        text_format(out, units, L"%ls", signin_error);
        return SIGNIN_MESSAGE_ERROR;
    }
    // A 401 or 403 failure falls through to SIGNIN_MESSAGE_NONE, so the view shows no service
    // message for refused credentials.
    if (reg_state == REG_ERROR && last_reg_code != 401 && last_reg_code != 403) {
        text_format(out, units, L"Can't reach the phone service: %ls", account_status);
        return SIGNIN_MESSAGE_SERVICE;
    }
    return SIGNIN_MESSAGE_NONE;
}

int32_t dial_bottom_line(int32_t dnd_enabled, int32_t null_audio, int32_t have_microphone)
{
    // The checks run in order: DND wins even when the microphone is missing.
    if (dnd_enabled)
        return DIAL_LINE_DND;
    if (!null_audio && !have_microphone)
        return DIAL_LINE_NO_MICROPHONE;
    return DIAL_LINE_HINT;
}

int32_t status_bar_kind(int32_t has_status_text, int32_t call_state)
{
    if (has_status_text)
        return STATUS_BAR_MESSAGE;
    return call_state != CALL_IDLE ? STATUS_BAR_CALL : STATUS_BAR_FOOTER;
}

int32_t meter_lit_segments(int32_t mic_test_running, int32_t mic_level)
{
    if (!mic_test_running || mic_level <= 0)
        return 0;
    // Integer scaling, truncated: level 50 gives 50 * 20 / 100 = 10, and level 4 gives 0. A level
    // above 100, such as 130, gives 26, which is held to 20.
    int32_t lit = mic_level * METER_SEGMENTS / 100;
    return lit > METER_SEGMENTS ? METER_SEGMENTS : lit;
}

static RECT rect_of(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    RECT r = {left, top, right, bottom};
    return r;
}

static void look_face(button_record* out, COLORREF fill, COLORREF border, int32_t radius)
{
    // The radius is passed through unchanged. Callers give either a side length (the width or
    // height) or a scaled constant from s[].
    out->face = BUTTON_FACE_ROUND;
    out->fill = fill;
    out->border = border;
    out->radius = radius;
}

// s[v] holds ui_scale_at(v, dpi) from button_look, so every offset below follows the dpi.
static void look_dial_key(const button_input* in, int32_t s[], button_record* out)
{
    int32_t w = in->width, h = in->height;
    if (in->pressed)
        look_face(out, CLR_YELLOW, CLR_DARK_YELLOW, w);
    else
        look_face(out, CLR_CREAM, dial_key_border, w);
    out->font = FONT_KEY_DIGIT;
    int32_t k = in->id - ID_DIAL_KEYS;
    // An id outside the twelve keys keeps only the face and the digit font.
    if (k < 0 || k > 11)
        return;
    if (dial_key_letters[k][0]) {
        out->letters = dial_key_letters[k];
        // When letters exist, the digit's rectangle is moved down by s[5] and ends above the
        // letters strip. That strip starts s[19] above the bottom and is s[13] tall.
        out->caption_rect = rect_of(0, s[5], w, h - s[20] + s[5]);
        out->letters_rect = rect_of(0, h - s[19], w, h - s[19] + s[13]);
    }
    // Key offset k tests bit k + 1, so offsets 0 to 8 map to speed keys 1 to 9. The dot sits s[16]
    // in from the right edge and s[6] down, and is s[8] square.
    if (k <= 8 && (in->app->speed_keys >> (k + 1) & 1)) {
        out->speed_dot = 1;
        out->dot_rect = rect_of(w - s[16], s[6], w - s[16] + s[8], s[6] + s[8]);
        out->dot_radius = s[4];
    }
}

static void look_tab(const button_input* in, int32_t s[], button_record* out)
{
    int32_t w = in->width, h = in->height;
    int32_t t = in->id - ID_TABS;
    // The Settings tab also stays active while the Advanced page is shown.
    int32_t active = t == in->app->page || (t == PAGE_SETTINGS && in->app->page == PAGE_ADVANCED);
    out->face = BUTTON_FACE_TAB;
    out->tab_rule = 1;
    if (active) {
        out->fill = CLR_WHITE;
        out->underline = 1;
        // The underline is s[4] high at the bottom edge. It spans from s[14] to s[14] + (w -
        // s[28]).
        out->underline_rect = rect_of(s[14], h - s[4], s[14] + (w - s[28]), h);
        out->underline_radius = s[2];
        out->text_colour = CLR_RED;
    } else {
        out->fill = tab_inactive;
        out->text_colour = CLR_GREY;
        out->font = FONT_TEXT;
    }
    // Only the History tab can carry a badge. A zero or negative count draws none, and the caption
    // keeps the full width.
    int32_t count = t == PAGE_HISTORY ? in->app->missed_count : 0;
    if (count <= 0) {
        out->caption_rect = rect_of(0, 0, w, h - s[3]);
        return;
    }
    // The count is held to BADGE_MAX, so at most two digits and the NUL go into badge[4]. For
    // example, 150 shows "99".
    text_format(out->badge, 4, L"%d", count > BADGE_MAX ? BADGE_MAX : count);
    out->caption_rect = rect_of(0, 0, w - s[12], h - s[3]);
    int32_t d = s[15];
    int32_t left = w - d - s[2];
    // The badge is d wide and d high, s[2] in from the right edge. It is centred vertically in the
    // caption's height h - s[3].
    int32_t top = ((h - s[3]) - d) / 2;
    out->badge_rect = rect_of(left, top, left + d, top + d);
}

static void look_toggle(const button_input* in, button_record* out)
{
    // Any toggle-styled button other than ID_DND_BUTTON reads and shows auto answer.
    int32_t dnd = in->id == ID_DND_BUTTON;
    int32_t on = dnd ? in->app->dnd_enabled : in->app->auto_answer;
    const wchar_t* word = dnd ? (on ? L"DND on" : L"DND") : L"Auto answer";
    // The caption replaces the window text: a filled circle when on, an open one when off, then
    // the word.
    text_format(out->caption, TOGGLE_CAPTION_UNITS, L"%ls %ls", on ? L"\u25cf" : L"\u25cb", word);
    if (!on) {
        look_face(out, toggle_face, CLR_DARK_YELLOW, in->height);
    } else {
        COLORREF face = dnd ? CLR_RED : CLR_TEXT;
        look_face(out, face, face, in->height);
        out->text_colour = CLR_WHITE;
    }
}

static void look_in_call(const button_input* in, int32_t s[], button_record* out)
{
    const button_app_state* app = in->app;
    // Each id is active only through its own flag. An in-call button with another id is never
    // active.
    int32_t active = (in->id == ID_MUTE_BUTTON && app->muted) || (in->id == ID_HOLD_BUTTON && app->on_hold) ||
                     (in->id == ID_KEYPAD_BUTTON && app->keypad_open) ||
                     (in->id == ID_TRANSFER_OPEN_BUTTON && app->transfer_panel_open);
    if (active) {
        look_face(out, CLR_YELLOW, CLR_YELLOW, s[14]);
        if (in->id == ID_MUTE_BUTTON)
            text_format(out->caption, BUTTON_CAPTION_UNITS, L"Unmute");
        if (in->id == ID_HOLD_BUTTON)
            text_format(out->caption, BUTTON_CAPTION_UNITS, L"Resume");
        return;
    }
    // out->surface was set by button_look before this runs, so the face is the header gradient at
    // the button, lightened toward white. Over CLR_RED (211, 35, 35), 0.16 gives 218, 70, 70.
    COLORREF face = colour_blend(out->surface, CLR_WHITE, in->pressed ? 0.3 : 0.16);
    look_face(out, face, face, s[14]);
    out->text_colour = CLR_WHITE;
}

static void look_filter(const button_input* in, button_record* out)
{
    // The filter's offset from ID_HISTORY_FILTERS is compared with history_filter (0 All to 3
    // Dialled).
    if (in->id - ID_HISTORY_FILTERS == in->app->history_filter) {
        look_face(out, CLR_RED, CLR_RED, in->height);
        out->text_colour = CLR_WHITE;
    } else {
        look_face(out, CLR_WHITE, CLR_RULE, in->height);
        out->font = FONT_TEXT;
    }
}

// A face that turns darker while pressed.
static void look_pressable(const button_input* in, button_record* out, COLORREF face,
                           COLORREF pressed_face, COLORREF text)
{
    COLORREF c = in->pressed ? pressed_face : face;
    look_face(out, c, c, in->height);
    out->text_colour = text;
}

void button_look(const button_input* in, button_record* out)
{
    // Zeroing first leaves every field no style sets as off: no letters, dot, underline, badge or
    // rule, and BUTTON_FACE_NONE.
    memset(out, 0, sizeof *out);
    int32_t w = in->width, h = in->height;
    // The scaled numbers the looks use, s[v] for v from 0 to 28.
    int32_t s[29];
    // The table is computed once per call. The helpers index it up to s[28], so it needs 29
    // entries.
    for (int32_t v = 0; v < 29; v++)
        s[v] = ui_scale_at(v, in->dpi);

    out->width = w;
    out->height = h;
    out->pressed = in->pressed;
    out->style = (int32_t)in->style;
    // Buttons from ID_MUTE_BUTTON to ID_DECLINE_BUTTON sit on the header gradient. It is sampled
    // at the button's vertical centre, top + h / 2.
    if (in->id >= ID_MUTE_BUTTON && in->id <= ID_DECLINE_BUTTON)
        out->surface = header_gradient_colour(in->top + h / 2, in->dpi);
    else if (in->id == ID_DND_BUTTON || in->id == ID_AUTO_ANSWER_BUTTON)
        out->surface = CLR_YELLOW;
    else
        out->surface = CLR_WHITE;
    // These are defaults that each style below may override.
    out->font = FONT_BOLD;
    out->text_colour = CLR_TEXT;
    out->text_flags = DT_CENTER | DT_VCENTER;
    out->caption_rect = rect_of(0, 0, w, h);
    // A null caption becomes empty. Otherwise the text is copied, cut to BUTTON_CAPTION_UNITS.
    text_copy(in->caption ? in->caption : L"", -1, out->caption, BUTTON_CAPTION_UNITS);

    switch (out->style) {
    case STYLE_DIAL_KEY:
        look_dial_key(in, s, out);
        break;
    case STYLE_PRIMARY:
    case STYLE_TRANSFER:
        look_pressable(in, out, CLR_YELLOW, CLR_DARK_YELLOW, CLR_TEXT);
        break;
    case STYLE_DARK:
        look_face(out, CLR_TEXT, CLR_TEXT, h);
        out->text_colour = CLR_WHITE;
        break;
    case STYLE_TAB:
        look_tab(in, s, out);
        break;
    case STYLE_TOGGLE:
        look_toggle(in, out);
        break;
    case STYLE_RED:
        look_pressable(in, out, CLR_RED, CLR_DARK_RED, CLR_WHITE);
        break;
    case STYLE_SECONDARY:
        look_face(out, in->pressed ? secondary_pressed : CLR_WHITE, CLR_RED, h);
        out->text_colour = CLR_RED;
        out->font = FONT_TEXT;
        break;
    case STYLE_IN_CALL:
        look_in_call(in, s, out);
        break;
    case STYLE_FILTER:
        look_filter(in, out);
        break;
    case STYLE_IN_CALL_KEY:
        look_pressable(in, out, CLR_WHITE, CLR_YELLOW, CLR_TEXT);
        out->font = FONT_KEY_DIGIT;
        break;
    case STYLE_LINK:
        out->face = BUTTON_FACE_NONE;
        out->font = FONT_TEXT;
        out->text_colour = in->pressed ? CLR_DARK_RED : CLR_RED;
        out->text_flags = DT_VCENTER | DT_END_ELLIPSIS |
                          (in->id == ID_SUGGESTION_LINK ? DT_LEFT : DT_CENTER);
        break;
    case STYLE_SIGN_IN:
        look_pressable(in, out, CLR_RED, CLR_DARK_RED, CLR_WHITE);
        out->font = FONT_TITLE;
        break;
    default:  // STYLE_PLAIN, and any value beyond the styles
        // The record's style is rewritten so the drawing code sees STYLE_PLAIN, not the unknown
        // value.
        out->style = STYLE_PLAIN;
        look_face(out, CLR_CREAM, CLR_RULE, s[10]);
        break;
    }
    // This runs after the style switch, so the backspace key clears its caption and gets the glyph
    // whatever its style.
    if (in->id == ID_BACKSPACE) {
        out->backspace_glyph = 1;
        out->caption[0] = 0;
    }
}
