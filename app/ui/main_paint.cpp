// Painting the main window: header, toggle band, views and status bar.
#include "app/ui/main_paint.h"

#include "app/core/app_names.h"
#include "app/core/history_store.h"
#include "app/core/settings.h"
#include "app/core/text_utf.h"
#include "engine/engine.h"

// Rows of the client area at 96 DPI.
enum {
    // Unscaled rows that stack down the 340 x 588 client: header 0–56, band 56–86, view 120–568,
    // status bar 568–588. The body (56 + 512) and the view (120 + 448) both end exactly at
    // STATUS_TOP, so the status bar meets them with no gap or overlap.
    HEADER_HEIGHT = 56,
    BAND_TOP = 56,
    BAND_HEIGHT = 30,
    VIEW_TOP = 120,
    VIEW_HEIGHT = 448,
    BODY_TOP = 56,
    BODY_HEIGHT = 512,
    STATUS_TOP = 568,
    STATUS_HEIGHT = 20
};

// A COLORREF holds 0x00BBGGRR, so each hex value reads in the reverse order of the red, green,
// blue triple beside it.
static const COLORREF meter_face = 0xF1F1F1;         // 241, 241, 241
static const COLORREF warning_face = 0xEFF0FF;       // 255, 240, 239
static const COLORREF status_bar_idle = 0xFAFAFA;    // 250, 250, 250

// Drawn only on the idle status bar, the default case of status_bar_paint.
static const wchar_t product_line[] = L"Nuv Phone 1.2.0  \u00b7  Powered by Halvoro";

// Texts on the full width of the window: left 0, the given top and height.
static RECT full_width(const paint_kit* kit, int32_t top, int32_t height)
{
    // Callers give 96-DPI units. The rect comes back in the same device pixels as paint_scale,
    // which header_paint relies on when it compares the account rect with pill_x.
    return paint_rect(kit, 0, top, UI_CLIENT_WIDTH, height);
}

static void fill_rows(const paint_kit* kit, HDC dc, int32_t top, int32_t height, COLORREF c)
{
    RECT r = full_width(kit, top, height);
    fill_solid(dc, &r, c);
}

// Lets the layout below give left, top, width and height in 96-DPI units in one call, instead of
// building a rect first.
static void text_at(const paint_kit* kit, HDC dc, const wchar_t* text, int32_t font,
                    COLORREF colour, int32_t left, int32_t top, int32_t width, int32_t height,
                    uint32_t flags)
{
    RECT r = paint_rect(kit, left, top, width, height);
    paint_text(kit, dc, text, font, colour, &r, flags);
}

static void header_paint(const paint_kit* kit, HDC dc, const main_paint_state* s)
{
    int32_t s3 = paint_scale(kit, 3);
    int32_t header = paint_scale(kit, HEADER_HEIGHT);
    fill_rows(kit, dc, 0, HEADER_HEIGHT, CLR_RED);
    // The darker stripe covers the header's last 3 scaled rows. It is built directly in scaled
    // units from header - s3, and must come after the red fill or the fill would paint over it.
    RECT stripe = {0, header - s3, paint_scale(kit, UI_CLIENT_WIDTH), header};
    fill_solid(dc, &stripe, CLR_DARK_RED);

    int32_t side = bitmap_side(kit->logo_small);
    // Centred in the part above the stripe. For example, a 32-pixel logo at 96 DPI gets top (56 −
    // 3 − 32) / 2 = 10.
    draw_bitmap(dc, kit->logo_small, paint_scale(kit, 10), (header - s3 - side) / 2);
    text_at(kit, dc, L"Nuv Phone", FONT_TITLE, CLR_WHITE, 60, 8, 140, 20, DT_SINGLELINE);

    // The account line would run 8 pixels under the status pill, which hides its ellipsis:
    // it ends a little before the pill.
    int32_t pill_x = paint_scale(kit, UI_CLIENT_WIDTH) - paint_scale(kit, 148);
    wchar_t line[ACCOUNT_LINE_UNITS];
    account_line_text(s->display_name, s->username, s->extension, line, ACCOUNT_LINE_UNITS);
    RECT account = paint_rect(kit, 60, 28, 140, 16);
    // At 96 DPI pill_x is 340 − 148 = 192 and the rect ends at 60 + 140 = 200, so its right edge
    // is cut to 186. Both sides are scaled, so the cut holds at any DPI.
    if (account.right > pill_x - paint_scale(kit, 6))
        account.right = pill_x - paint_scale(kit, 6);
    paint_text(kit, dc, line, FONT_SMALL, CLR_WHITE, &account, DT_SINGLELINE | DT_END_ELLIPSIS);

    int32_t pill_top = paint_scale(kit, 15);
    int32_t pill_height = paint_scale(kit, 24);
    // The pill is 138 wide, from 192 to 330 at 96 DPI. A radius of half its height gives it round
    // ends.
    fill_round_rect(kit, dc, pill_x, pill_top, paint_scale(kit, 138), pill_height,
                    pill_height / 2, CLR_DARK_RED, CLR_DARK_RED);
    COLORREF dot = pill_dot_colour(s->reg_state);
    // A 10 x 10 rect with radius 5 is a circle. Its top offset of 7 is (24 − 10) / 2, which
    // centres it in the pill.
    fill_round_rect(kit, dc, pill_x + paint_scale(kit, 9), pill_top + paint_scale(kit, 7),
                    paint_scale(kit, 10), paint_scale(kit, 10), paint_scale(kit, 5), dot, dot);

    wchar_t pill[PILL_TEXT_UNITS];
    pill_text(s->account_status_text, s->reg_state, s->crm_has_token, pill, PILL_TEXT_UNITS);
    // The caption starts at pill_x + 24, just past the dot (9 + 10 + 5). It ends at pill_x + 134,
    // 4 pixels inside the pill's right end, so the ellipsis stays on the pill.
    RECT pill_caption = {pill_x + paint_scale(kit, 24), pill_top,
                         pill_x + paint_scale(kit, 24) + paint_scale(kit, 138) -
                             paint_scale(kit, 28),
                         pill_top + pill_height};
    paint_text(kit, dc, pill, FONT_SMALL_BOLD, CLR_WHITE, &pill_caption,
               DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

static void signin_paint(const paint_kit* kit, HDC dc, const main_paint_state* s)
{
    // The whole body is filled white because the sign-in view replaces both the band and the idle
    // view below the header.
    fill_rows(kit, dc, BODY_TOP, BODY_HEIGHT, CLR_WHITE);
    int32_t side = bitmap_side(kit->logo_large);
    draw_bitmap(dc, kit->logo_large, (paint_scale(kit, UI_CLIENT_WIDTH) - side) / 2,
                paint_scale(kit, 80));
    RECT heading = full_width(kit, 214, 28);
    paint_text(kit, dc, L"Sign in", FONT_HEADING, CLR_TEXT, &heading,
               DT_SINGLELINE | DT_CENTER);
    RECT hint = full_width(kit, 248, 18);
    paint_text(kit, dc, L"Use the username and password from Halvoro.", FONT_TEXT, CLR_GREY,
               &hint, DT_SINGLELINE | DT_CENTER);

    wchar_t message[SIGNIN_MESSAGE_UNITS];
    // signin_message chooses both the text and its kind. With SIGNIN_MESSAGE_NONE only the logo,
    // heading and hint are drawn.
    int32_t kind = signin_message(s->signin_error_text, s->reg_state, s->last_reg_code,
                                  s->account_status_text, message, SIGNIN_MESSAGE_UNITS);
    if (kind == SIGNIN_MESSAGE_NONE)
        return;
    int32_t left = paint_scale(kit, 20);
    // Adding the client width minus 40 to a left edge of 20 leaves 20 on each side: 20 to 320 at
    // 96 DPI, and rows 476 to 512.
    RECT area = {left, paint_scale(kit, 476),
                 left + paint_scale(kit, UI_CLIENT_WIDTH) - paint_scale(kit, 40),
                 paint_scale(kit, 476) + paint_scale(kit, 36)};
    // Errors are drawn in bold red; every other kind is drawn in grey body text.
    if (kind == SIGNIN_MESSAGE_ERROR)
        paint_text(kit, dc, message, FONT_BOLD, CLR_RED, &area, DT_WORDBREAK | DT_CENTER);
    else
        paint_text(kit, dc, message, FONT_TEXT, CLR_GREY, &area, DT_WORDBREAK | DT_CENTER);
}

// A rounded bar across the view at the Dial page's bottom with a line of text on it.
static void dial_bar_paint(const paint_kit* kit, HDC dc, COLORREF fill, COLORREF border,
                           COLORREF text_colour, const wchar_t* text)
{
    // The bar runs from 12 to 328 and from 534 to 556 at 96 DPI. A radius of 11, half its height,
    // rounds the ends. The text rect below has the same top and height, so the centred line sits
    // on the bar.
    fill_round_rect(kit, dc, paint_scale(kit, 12), paint_scale(kit, 534),
                    paint_scale(kit, UI_CLIENT_WIDTH) - paint_scale(kit, 24),
                    paint_scale(kit, 22), paint_scale(kit, 11), fill, border);
    RECT r = full_width(kit, 534, 22);
    paint_text(kit, dc, text, FONT_SMALL_BOLD, text_colour, &r,
               DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

static void dial_view_paint(const paint_kit* kit, HDC dc, const main_paint_state* s)
{
    // dial_bottom_line decides which line wins. Only DND and the missing microphone get a coloured
    // bar; any other answer shows the plain grey key hint.
    switch (dial_bottom_line(s->dnd_enabled, s->null_audio, s->have_microphone)) {
    case DIAL_LINE_DND:
        // A dnd_mode of 0 means reject as busy; any other value gets the voicemail wording.
        dial_bar_paint(kit, dc, CLR_RED, CLR_RED, CLR_WHITE,
                       s->dnd_mode == 0 ? L"Do not disturb: calls are rejected (busy)"
                                        : L"Do not disturb: callers go to voicemail");
        break;
    case DIAL_LINE_NO_MICROPHONE:
        dial_bar_paint(kit, dc, CLR_YELLOW, CLR_DARK_YELLOW, CLR_TEXT,
                       L"No microphone found \u2013 see Settings");
        break;
    default: {
        RECT r = full_width(kit, 538, 16);
        paint_text(kit, dc,
                   L"Hold 1\u20139 for speed dial  \u00b7  Enter calls  \u00b7  Esc hangs up",
                   FONT_SMALL, CLR_GREY, &r, DT_SINGLELINE | DT_CENTER);
    }
    }
}

static void level_meter_paint(const paint_kit* kit, HDC dc, const main_paint_state* s)
{
    // At 96 DPI the box spans 142 to 328 and 278 to 292. The radius is half its height, so the
    // ends are round.
    RECT box = paint_rect(kit, 142, 278, 186, 14);
    int32_t box_width = box.right - box.left, box_height = box.bottom - box.top;
    fill_round_rect(kit, dc, box.left, box.top, box_width, box_height, box_height / 2,
                    meter_face, CLR_RULE);
    int32_t lit = meter_lit_segments(s->mic_test_running, s->mic_level);
    // inner is the width less a 4-pixel margin on each side. At 96 DPI that is 186 − 8 = 178.
    int32_t inner = box_width - paint_scale(kit, 8);
    for (int32_t i = 0; i < lit; i++) {
        RECT segment;
        // Segment i starts at inner * i / METER_SEGMENTS. Multiplying before dividing spreads the
        // remainder across the row instead of letting it pile up at the end. Each segment is 2
        // pixels narrower than its share, which leaves a gap between segments.
        segment.left = box.left + paint_scale(kit, 4) + inner * i / METER_SEGMENTS;
        segment.right = segment.left + inner / METER_SEGMENTS - paint_scale(kit, 2);
        segment.top = box.top + paint_scale(kit, 3);
        // Insetting 3 at the top and taking 6 off the height leaves 3 pixels of face showing above
        // and below each segment.
        segment.bottom = segment.top + box_height - paint_scale(kit, 6);
        // The first METER_YELLOW_SEGMENTS lit segments are yellow; any lit beyond them are red.
        fill_solid(dc, &segment, i < METER_YELLOW_SEGMENTS ? CLR_YELLOW : CLR_RED);
    }
    // The prompt is drawn over the box only while no test runs. meter_lit_segments decides what
    // stays lit under it.
    if (!s->mic_test_running)
        paint_text(kit, dc, L"press Test, then speak", FONT_SMALL, CLR_GREY, &box,
                   DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

static void settings_view_paint(const paint_kit* kit, HDC dc, const main_paint_state* s)
{
    draw_section_header(kit, dc, L"ACCOUNT", 124);
    wchar_t line[ACCOUNT_LINE_UNITS];
    settings_account_text(s->username, s->domain, line, ACCOUNT_LINE_UNITS);
    text_at(kit, dc, line, FONT_TEXT, CLR_TEXT, 12, 142, 316, 18,
            DT_SINGLELINE | DT_END_ELLIPSIS);
    draw_section_header(kit, dc, L"AUDIO", 196);
    text_at(kit, dc, L"Microphone", FONT_TEXT, CLR_TEXT, 12, 214, 84, 22,
            DT_SINGLELINE | DT_VCENTER);
    text_at(kit, dc, L"Speaker", FONT_TEXT, CLR_TEXT, 12, 242, 84, 22,
            DT_SINGLELINE | DT_VCENTER);
    level_meter_paint(kit, dc, s);
    // The warning box (rows 334–362) appears only without a microphone. Its text is inset 6 on
    // each side, from 18 to 322, inside the red border.
    if (!s->have_microphone) {
        RECT box = paint_rect(kit, 12, 334, 316, 28);
        fill_round_rect(kit, dc, box.left, box.top, box.right - box.left, box.bottom - box.top,
                        paint_scale(kit, 8), warning_face, CLR_RED);
        text_at(kit, dc,
                L"No microphone found. Plug in a headset, or check Windows microphone privacy.",
                FONT_SMALL_BOLD, CLR_RED, 18, 334, 304, 28, DT_WORDBREAK);
    }
    draw_section_header(kit, dc, L"CALLS & STARTUP", 366);
    text_at(kit, dc, L"When DND is on", FONT_TEXT, CLR_TEXT, 12, 384, 112, 22,
            DT_SINGLELINE | DT_VCENTER);
}

static void help_view_paint(const paint_kit* kit, HDC dc, const main_paint_state* s)
{
    draw_bitmap(dc, kit->logo_small, paint_scale(kit, 12), paint_scale(kit, 130));
    // The text column starts 10 pixels to the right of the logo, whatever the logo's scaled side.
    int32_t column = paint_scale(kit, 12) + bitmap_side(kit->logo_small) + paint_scale(kit, 10);
    RECT r = {column, paint_scale(kit, 132), column + paint_scale(kit, 240),
              paint_scale(kit, 132) + paint_scale(kit, 22)};
    paint_text(kit, dc, L"Nuv Phone 1.2.0", FONT_HEADING, CLR_TEXT, &r, DT_SINGLELINE);
    r.top = paint_scale(kit, 158);
    r.bottom = r.top + paint_scale(kit, 18);
    paint_text(kit, dc, L"Powered by Halvoro", FONT_TEXT, CLR_GREY, &r, DT_SINGLELINE);

    draw_section_header(kit, dc, L"SUPPORT", 192);
    text_at(kit, dc, L"Phone", FONT_TEXT, CLR_GREY, 12, 212, 70, 20, DT_SINGLELINE);
    text_at(kit, dc, s->support_number, FONT_BOLD, CLR_TEXT, 84, 212, 244, 20, DT_SINGLELINE);
    text_at(kit, dc, L"Web", FONT_TEXT, CLR_GREY, 12, 234, 70, 20, DT_SINGLELINE);
    text_at(kit, dc, s->website_url, FONT_BOLD, CLR_TEXT, 84, 234, 244, 20, DT_SINGLELINE);
    text_at(kit, dc,
            L"Tell support your username and what the status at the top right says. If a call "
            L"won't start, a box shows the reason: take a screenshot of it.",
            FONT_TEXT, CLR_TEXT, 12, 260, 316, 90, DT_WORDBREAK);

    draw_section_header(kit, dc, L"QUICK GUIDE", 396);
    text_at(kit, dc,
            L"\u2022 Type a number or a contact's name, press Enter or Call.\n"
            L"\u2022 Esc hangs up. Hold 1\u20139 to speed-dial a contact.\n"
            L"\u2022 Double-click a call in History to call back.\n"
            L"\u2022 tel: links open in the dial pad; you press Call.\n"
            L"\u2022 DND rejects calls; Settings has the mic test.",
            FONT_SMALL, CLR_TEXT, 12, 414, 316, 104, DT_WORDBREAK);

    // The version sits on rows 548–564, just above the status bar at 568.
    wchar_t version[ACCOUNT_LINE_UNITS];
    help_version_text(s->engine_version, version, ACCOUNT_LINE_UNITS);
    RECT line = full_width(kit, 548, 16);
    paint_text(kit, dc, version, FONT_SMALL, CLR_GREY, &line, DT_SINGLELINE | DT_CENTER);
}

static void advanced_view_paint(const paint_kit* kit, HDC dc)
{
    static const wchar_t* const labels[] = {
        L"Display name", L"Username",       L"Auth ID",        L"Password",      L"Extension no.",
        L"SIP server",   L"Transport",      L"Codecs",         L"Outbound proxy",
        L"STUN server",  L"Voicemail code", L"Park / pickup",  L"SRTP"};
    const uint32_t flags = DT_SINGLELINE | DT_VCENTER;
    // The bound of 13 matches the label count. Rows run from 124 to 124 + 24 * 12 = 412, each 22
    // high.
    for (int32_t row = 0; row < 13; row++)
        text_at(kit, dc, labels[row], FONT_TEXT, CLR_TEXT, 12, 124 + 24 * row, 106, 22, flags);
    // These labels reuse the loop's row tops further to the right: 244 is row 5, 268 is row 6 and
    // 412 is row 12.
    text_at(kit, dc, L":", FONT_TEXT, CLR_TEXT, 272, 244, 4, 22, flags);
    text_at(kit, dc, L"DTMF", FONT_TEXT, CLR_TEXT, 196, 268, 40, 22, flags);
    text_at(kit, dc, L"Expiry", FONT_TEXT, CLR_TEXT, 234, 412, 48, 22, flags);
    text_at(kit, dc, L"CRM port", FONT_SMALL, CLR_TEXT, 12, 518, 64, 20, flags);
    text_at(kit, dc, L"CRM pages", FONT_SMALL, CLR_TEXT, 12, 540, 64, 20, flags);
}

static void idle_view_paint(const paint_kit* kit, HDC dc, const main_paint_state* s)
{
    // Yellow band first, then the white view. Each page's paint then draws on the white view.
    fill_rows(kit, dc, BAND_TOP, BAND_HEIGHT, CLR_YELLOW);
    fill_rows(kit, dc, VIEW_TOP, VIEW_HEIGHT, CLR_WHITE);
    switch (s->page) {
    case PAGE_DIAL:
        dial_view_paint(kit, dc, s);
        break;
    case PAGE_HISTORY:
        // Only the empty case is painted; otherwise the list, shown by
        // history_list_visibility_update, covers this area.
        if (s->history_count == 0) {
            RECT r = full_width(kit, 240, 20);
            paint_text(kit, dc, L"No calls yet", FONT_TEXT, CLR_GREY, &r,
                       DT_SINGLELINE | DT_CENTER);
        }
        break;
    case PAGE_SETTINGS:
        settings_view_paint(kit, dc, s);
        break;
    case PAGE_HELP:
        help_view_paint(kit, dc, s);
        break;
    case PAGE_ADVANCED:
        advanced_view_paint(kit, dc);
        break;
    }
}

static void status_bar_paint(const paint_kit* kit, HDC dc, const main_paint_state* s)
{
    RECT bar = full_width(kit, STATUS_TOP, STATUS_HEIGHT);
    // status_bar_kind takes whether any status text is set. A message is shown on yellow, a call
    // gives a plain dark-red bar with no text, and the idle bar shows product_line.
    switch (status_bar_kind(s->status_text[0] != 0, s->call_state)) {
    case STATUS_BAR_MESSAGE: {
        fill_solid(dc, &bar, CLR_YELLOW);
        // The text is inset 6 on each side, 6 to 334 at 96 DPI, so an ellipsis does not touch the
        // window edge.
        RECT text = {paint_scale(kit, 6), bar.top,
                     paint_scale(kit, 6) + paint_scale(kit, UI_CLIENT_WIDTH) -
                         paint_scale(kit, 12),
                     bar.top + paint_scale(kit, 20)};
        paint_text(kit, dc, s->status_text, FONT_SMALL, CLR_TEXT, &text,
                   DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
        break;
    }
    case STATUS_BAR_CALL:
        fill_solid(dc, &bar, CLR_DARK_RED);
        break;
    default:
        fill_solid(dc, &bar, status_bar_idle);
        paint_text(kit, dc, product_line, FONT_SMALL, CLR_GREY, &bar,
                   DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
}

void main_paint(const paint_kit* kit, HDC dc, const RECT* rect, const main_paint_state* state)
{
    POINT origin;
    // Shifting the viewport lets every routine below draw at client coordinates from 0,0. The old
    // origin is restored after the status bar, so the caller's dc is left as it was.
    SetViewportOrgEx(dc, rect->left, rect->top, &origin);
    header_paint(kit, dc, state);
    // Any call state other than CALL_IDLE shows the call screen, even on the sign-in page. The
    // call screen gets the whole client rect, and the status bar, painted after it, covers its
    // bottom rows.
    if (state->call_state != CALL_IDLE) {
        RECT client = {0, 0, paint_scale(kit, UI_CLIENT_WIDTH), paint_scale(kit, UI_CLIENT_HEIGHT)};
        call_screen_paint(kit, dc, &client, &state->call);
    } else if (state->page == PAGE_SIGN_IN)
        signin_paint(kit, dc, state);
    else
        idle_view_paint(kit, dc, state);
    status_bar_paint(kit, dc, state);
    SetViewportOrgEx(dc, origin.x, origin.y, NULL);
}

// Bundles the two pointers because paint_double_buffered passes its drawing routine only one
// context pointer.
struct main_paint_job {
    const paint_kit* kit;
    const main_paint_state* state;
};

// Casts the context back to the job. client is the rect paint_double_buffered hands over, and
// main_paint uses its top left as the origin.
static void main_paint_draw(HDC dc, const RECT* client, const void* context)
{
    const main_paint_job* job = (const main_paint_job*)context;
    main_paint(job->kit, dc, client, job->state);
}

void main_paint_window(HWND window, const paint_kit* kit, const main_paint_state* state)
{
    main_paint_job job = {kit, state};
    paint_double_buffered(window, main_paint_draw, &job);
}

HBRUSH main_paint_static_colours(HDC control_dc)
{
    // Made once and kept: every static-coloured control of the views shares it.
    static HBRUSH static_bg_brush = NULL;
    // Created at the first WM_CTLCOLORSTATIC and never deleted, so every later call returns the
    // same handle.
    if (!static_bg_brush)
        static_bg_brush = CreateSolidBrush(CLR_WHITE);
    SetBkColor(control_dc, CLR_WHITE);
    SetTextColor(control_dc, CLR_TEXT);
    return static_bg_brush;
}

void main_paint_state_init(main_paint_state* state)
{
    *state = main_paint_state{};
    state->call_state = CALL_IDLE;
    state->page = PAGE_DIAL;
    state->reg_state = REG_OFFLINE;
    text_copy(L"Offline", -1, state->account_status_text, ACCOUNT_STATUS_UNITS);
    // The microphone is assumed present until main_paint_gather asks the engine, so no warning
    // appears before that answer.
    state->have_microphone = 1;
}

void main_paint_gather(main_paint_state* state)
{
    // The settings file is read on every gather. A missing key gives an empty text, except Domain,
    // which falls back to default_sip_domain.
    ini_read_text(L"Account", L"DisplayName", L"", state->display_name, ACCOUNT_NAME_UNITS);
    ini_read_text(L"Account", L"Username", L"", state->username, ACCOUNT_NAME_UNITS);
    ini_read_text(L"Account", L"Extension", L"", state->extension, ACCOUNT_EXTENSION_UNITS);
    ini_read_text(L"Account", L"Domain", default_sip_domain, state->domain, ACCOUNT_NAME_UNITS);
    state->have_microphone = engine_have_microphone();
    text_from_utf8(engine_version_text(), -1, state->engine_version, ENGINE_VERSION_UNITS);
    state->history_count = history_count();
}
