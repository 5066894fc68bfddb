// Painting the incoming-call and in-call screens.
#include "app/ui/call_screen_paint.h"

#include "app/core/app_names.h"
#include "app/core/paint_palette.h"

// Rows and sizes at 96 DPI.
enum {
    GRADIENT_TOP = 56,
    GRADIENT_STEP = 2,          // pixels, not scaled: each band takes its top row's colour
    TEXT_INSET = 12,            // the name and status lines stand this far from each side
    IN_CALL_AVATAR = 60,
    IN_CALL_AVATAR_TOP = 90,
    RING_CENTRE_Y = 140,
    RING_AVATAR_RADIUS = 42,
    HALO_RADIUS = 58,
    HALO_STEP = 8
};

static const COLORREF halo_colour = 0x276CE6;  // 230, 108, 39

static const uint32_t centred = DT_SINGLELINE | DT_CENTER;

// A line across the full width at the given top and height.
static RECT full_row(const paint_kit* kit, int32_t top, int32_t height)
{
    return paint_rect(kit, 0, top, UI_CLIENT_WIDTH, height);
}

// A line inset TEXT_INSET from both sides: its width is the scaled width less the scaled
// insets, as every such line of the screens is given.
static RECT inset_row(const paint_kit* kit, int32_t top, int32_t height)
{
    RECT r = paint_rect(kit, TEXT_INSET, top, 0, height);
    r.right = r.left + paint_scale(kit, UI_CLIENT_WIDTH) - paint_scale(kit, 2 * TEXT_INSET);
    return r;
}

static void gradient_paint(const paint_kit* kit, HDC dc)
{
    int32_t width = paint_scale(kit, UI_CLIENT_WIDTH);
    int32_t bottom = paint_scale(kit, UI_CLIENT_HEIGHT);
    for (int32_t y = paint_scale(kit, GRADIENT_TOP); y < bottom; y += GRADIENT_STEP) {
        RECT band = {0, y, width, y + GRADIENT_STEP};
        fill_solid(dc, &band, header_gradient_colour(y, kit->dpi));
    }
}

// The avatar's letters: the initials of the name, or of the number when there is no name.
static void avatar_initials(const call_screen_state* s, wchar_t* out)
{
    make_initials(s->name[0] ? s->name : s->number, out);
}

static void in_call_paint(const paint_kit* kit, HDC dc, const call_screen_state* s)
{
    RECT status = inset_row(kit, 66, 18);
    paint_text(kit, dc, s->call_status_text, FONT_BOLD, CLR_WHITE, &status,
               centred | DT_END_ELLIPSIS);

    wchar_t timer[CALL_TIMER_UNITS] = L"00:00";
    if (s->has_record) {
        int32_t d = paint_scale(kit, IN_CALL_AVATAR);
        RECT disc;
        disc.left = paint_scale(kit, UI_CLIENT_WIDTH) / 2 - d / 2;
        disc.top = paint_scale(kit, IN_CALL_AVATAR_TOP);
        disc.right = disc.left + d;
        disc.bottom = disc.top + d;
        fill_round_rect(kit, dc, disc.left, disc.top, d, d, d / 2, CLR_YELLOW, CLR_YELLOW);
        wchar_t initials[INITIALS_UNITS];
        avatar_initials(s, initials);
        paint_text(kit, dc, initials, FONT_HEADING, CLR_RED, &disc, centred | DT_VCENTER);

        call_caller_lines lines = call_caller_lines_of(0, s->name, s->number);
        RECT main_line = inset_row(kit, 156, 38);
        paint_text(kit, dc, lines.main_line, FONT_LARGE, CLR_WHITE, &main_line,
                   centred | DT_END_ELLIPSIS);
        if (lines.number_line) {
            RECT number = inset_row(kit, 194, 20);
            paint_text(kit, dc, lines.number_line, FONT_TEXT, CLR_WHITE, &number, centred);
        }
        call_timer_text(s->connected, s->connect_time, s->now, timer);
    }
    RECT clock = full_row(kit, 214, 34);
    paint_text(kit, dc, timer, FONT_TIMER, CLR_WHITE, &clock, centred);

    call_keypad_line line = call_keypad_line_of(s->keypad_open, s->muted, s->dtmf_display);
    if (line.font != CALL_LINE_NONE) {
        int32_t font = line.font == CALL_LINE_BOLD    ? FONT_BOLD
                       : line.font == CALL_LINE_SMALL ? FONT_SMALL
                                                      : FONT_SMALL_BOLD;
        RECT r = full_row(kit, 306, line.height);
        paint_text(kit, dc, line.text, font, CLR_YELLOW, &r, centred);
    }
    if (s->null_audio) {
        RECT r = full_row(kit, 492, 16);
        paint_text(kit, dc, L"No speaker/microphone found", FONT_SMALL, CLR_WHITE, &r, centred);
    }
}

static void incoming_paint(const paint_kit* kit, HDC dc, const call_screen_state* s)
{
    int32_t cx = paint_scale(kit, UI_CLIENT_WIDTH) / 2;
    int32_t cy = paint_scale(kit, RING_CENTRE_Y);
    int32_t avatar = paint_scale(kit, RING_AVATAR_RADIUS);
    for (int32_t r = paint_scale(kit, HALO_RADIUS); r > avatar; r -= paint_scale(kit, HALO_STEP))
        fill_round_rect(kit, dc, cx - r, cy - r, 2 * r, 2 * r, r, halo_colour, halo_colour);

    // The avatar's side is the scaled 84, which at some DPIs is one less than twice the
    // scaled radius: the disc and the square of its letters take the side as given.
    int32_t side = paint_scale(kit, 2 * RING_AVATAR_RADIUS);
    fill_round_rect(kit, dc, cx - avatar, cy - avatar, side, side, avatar, CLR_YELLOW,
                    CLR_YELLOW);
    wchar_t initials[INITIALS_UNITS] = L"";
    if (s->has_record)
        avatar_initials(s, initials);
    RECT square = {cx - avatar, cy - avatar, cx - avatar + side, cy - avatar + side};
    paint_text(kit, dc, s->has_record ? initials : L"Nuv", FONT_AVATAR, CLR_RED, &square,
               centred | DT_VCENTER);

    RECT title = full_row(kit, 212, 18);
    paint_text(kit, dc, L"INCOMING CALL", FONT_BOLD, CLR_WHITE, &title, centred);
    if (s->has_record) {
        call_caller_lines lines = call_caller_lines_of(1, s->name, s->number);
        RECT main_line = inset_row(kit, 234, 38);
        paint_text(kit, dc, lines.main_line, FONT_LARGE, CLR_WHITE, &main_line,
                   centred | DT_END_ELLIPSIS);
        RECT number = inset_row(kit, 274, 20);
        paint_text(kit, dc, lines.number_line, FONT_TEXT, CLR_WHITE, &number, centred);
    }
    RECT hint = full_row(kit, 422, 18);
    paint_text(kit, dc, L"Enter answers  \u00b7  Esc declines", FONT_SMALL, CLR_WHITE, &hint,
               centred);
}

void call_screen_paint(const paint_kit* kit, HDC dc, const RECT* rect,
                       const call_screen_state* state)
{
    POINT origin;
    OffsetViewportOrgEx(dc, rect->left, rect->top, &origin);
    gradient_paint(kit, dc);
    if (state->call_state == CALL_ACTIVE)
        in_call_paint(kit, dc, state);
    else if (state->call_state == CALL_RINGING)
        incoming_paint(kit, dc, state);
    SetViewportOrgEx(dc, origin.x, origin.y, NULL);
}
