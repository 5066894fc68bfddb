// The CRM pairing pop-up: its class, its one window, its painting and its mouse and keys.
#include "app/ui/pair_window.h"

#include "app/core/crm_rules.h"
#include "app/core/text_utf.h"
#include "app/ui/ui_scale.h"

// The window styles, then the layout numbers at 96 DPI, each scaled where it is used.
enum {
    PAIR_STYLE = WS_POPUP | WS_CAPTION | WS_SYSMENU,
    // WS_EX_TOPMOST keeps the pop-up above all windows that are not topmost.
    PAIR_EX_STYLE = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST,
    // The picture at 96 DPI.
    PAIR_BAND_HEIGHT = 64,
    // The stripe starts where the band ends: at 96 DPI rows 64 to 70.
    PAIR_STRIPE_HEIGHT = 6,
    PAIR_CODE_LEFT = 36,
    PAIR_CODE_TOP = 86,
    PAIR_CODE_HEIGHT = 56,
    PAIR_HINT_LEFT = 20,
    PAIR_HINT_TOP = 154,
    PAIR_HINT_HEIGHT = 40,
    PAIR_BUTTON_RADIUS = 20
};

inline constexpr wchar_t pair_hint_text[] =
    L"Match this code on the CRM. Your SIP password stays on this computer.";

// One pop-up at a time. The answer outlives the window, so pair_window_answer can still be read
// after it is destroyed.
static struct {
    HWND window;
    int32_t class_registered;
    int32_t answer;
    int32_t pressed;  // the button the left mouse button went down on
    wchar_t code[PAIR_CODE_UNITS];
} pair = {NULL, 0, PAIR_ANSWER_PENDING, PAIR_BUTTON_NONE, L""};

// A rectangle given at 96 DPI, placed in area.
static RECT pair_rect(const paint_kit* kit, const RECT* area, int32_t left, int32_t top,
                      int32_t width, int32_t height)
{
    // Position and size are scaled at the kit's DPI, then moved by the area's origin, which is
    // already in device pixels.
    RECT r = paint_rect(kit, left, top, width, height);
    OffsetRect(&r, area->left, area->top);
    return r;
}

static void pair_button_paint(const paint_kit* kit, HDC dc, const RECT* area, int32_t left,
                              const wchar_t* caption, COLORREF fill, COLORREF text)
{
    // Fill and border are the same colour, so fill_round_rect strokes no outline.
    RECT r = pair_rect(kit, area, left, PAIR_BUTTON_TOP, PAIR_BUTTON_WIDTH, PAIR_BUTTON_HEIGHT);
    fill_round_rect(kit, dc, r.left, r.top, r.right - r.left, r.bottom - r.top,
                    paint_scale(kit, PAIR_BUTTON_RADIUS), fill, fill);
    paint_text(kit, dc, caption, FONT_BOLD, text, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

// Paints in layers, each later fill covering the earlier ones. It depends only on its arguments,
// never on the window, so it can draw into any DC at any DPI.
void pair_paint(const paint_kit* kit, HDC dc, const RECT* area, const pair_paint_state* state)
{
    const RECT whole = pair_rect(kit, area, 0, 0, PAIR_CLIENT_WIDTH, PAIR_CLIENT_HEIGHT);
    fill_solid(dc, &whole, CLR_WHITE);
    const RECT band = pair_rect(kit, area, 0, 0, PAIR_CLIENT_WIDTH, PAIR_BAND_HEIGHT);
    fill_solid(dc, &band, CLR_RED);
    RECT stripe = pair_rect(kit, area, 0, PAIR_BAND_HEIGHT, PAIR_CLIENT_WIDTH, PAIR_STRIPE_HEIGHT);
    fill_solid(dc, &stripe, CLR_YELLOW);
    paint_text(kit, dc, pair_window_title, FONT_TITLE, CLR_WHITE, &band,
               DT_SINGLELINE | DT_CENTER | DT_VCENTER);

    // Widths are differences of scaled numbers, as the layout rule asks.
    RECT box = pair_rect(kit, area, PAIR_CODE_LEFT, PAIR_CODE_TOP, 0, PAIR_CODE_HEIGHT);
    // The right edge mirrors the left margin from the whole area's right, so the box is centred;
    // the same holds for the hint.
    box.right = whole.right - paint_scale(kit, PAIR_CODE_LEFT);
    fill_solid(dc, &box, CLR_YELLOW);
    // A null or empty code shows pair_code_none.
    const wchar_t* code = state->code && state->code[0] ? state->code : pair_code_none;
    paint_text(kit, dc, code, FONT_LARGE, CLR_TEXT, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);

    RECT hint = pair_rect(kit, area, PAIR_HINT_LEFT, PAIR_HINT_TOP, 0, PAIR_HINT_HEIGHT);
    hint.right = whole.right - paint_scale(kit, PAIR_HINT_LEFT);
    paint_text(kit, dc, pair_hint_text, FONT_TEXT, CLR_TEXT, &hint, DT_WORDBREAK | DT_CENTER);

    pair_button_paint(kit, dc, area, PAIR_BUTTON_CONNECT_LEFT, L"Connect", CLR_YELLOW, CLR_TEXT);
    pair_button_paint(kit, dc, area, PAIR_BUTTON_NOT_NOW_LEFT, L"Not now", CLR_TEXT, CLR_WHITE);
}

// Scales at the start-up DPI (ui_scale), not a kit's. Any n other than PAIR_BUTTON_CONNECT gives
// the Not now rectangle.
void pair_button_rect(int32_t n, RECT* out)
{
    out->left = ui_scale(n == PAIR_BUTTON_CONNECT ? PAIR_BUTTON_CONNECT_LEFT
                                                  : PAIR_BUTTON_NOT_NOW_LEFT);
    out->top = ui_scale(PAIR_BUTTON_TOP);
    out->right = out->left + ui_scale(PAIR_BUTTON_WIDTH);
    out->bottom = out->top + ui_scale(PAIR_BUTTON_HEIGHT);
}

// Paints straight into the BeginPaint DC; because WM_ERASEBKGND returns 1, the white fill is the
// only background drawn.
static void pair_on_paint(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    paint_kit kit;
    paint_kit_gather(&kit);
    RECT area = {0, 0, ui_scale(PAIR_CLIENT_WIDTH), ui_scale(PAIR_CLIENT_HEIGHT)};
    pair_paint_state state = {pair.code};
    pair_paint(&kit, dc, &area, &state);
    EndPaint(window, &ps);
}

// The answer is stored before DestroyWindow, so the WM_DESTROY handler finds it no longer pending
// and keeps it.
static void pair_answer_set(HWND window, int32_t answer)
{
    pair.answer = answer;
    DestroyWindow(window);
}

static int32_t pair_button_of(LPARAM lparam)
{
    // The int16_t casts keep negative coordinates, which a captured mouse gives above or to the
    // left of the client area.
    return pair_button_at(ui_dpi(), (int16_t)LOWORD(lparam), (int16_t)HIWORD(lparam));
}

// The press is remembered and the mouse captured, so that the release comes here wherever
// it happens; a release without a press here (a button held before the pop-up appeared)
// answers nothing.
static void pair_on_button_down(HWND window, LPARAM lparam)
{
    pair.pressed = pair_button_of(lparam);
    SetCapture(window);
}

static void pair_on_button_up(HWND window, LPARAM lparam)
{
    // The press is cleared first, so a second release cannot reuse it.
    const int32_t pressed = pair.pressed;
    pair.pressed = PAIR_BUTTON_NONE;
    if (GetCapture() == window)
        ReleaseCapture();
    // pair_click_answer decides from where the press and the release happened; a pending result
    // leaves the pop-up open.
    const int32_t answer = pair_click_answer(pressed, pair_button_of(lparam));
    if (answer != PAIR_ANSWER_PENDING)
        pair_answer_set(window, answer);
}

static LRESULT CALLBACK pair_popup_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        pair_on_paint(window);
        return 0;
    case WM_LBUTTONDOWN:
        pair_on_button_down(window, lparam);
        return 0;
    case WM_LBUTTONUP:
        pair_on_button_up(window, lparam);
        return 0;
    // Losing the capture to another window forgets the press; the capture is then released
    // elsewhere and the release never arrives here.
    case WM_CAPTURECHANGED:
        if ((HWND)lparam != window)
            pair.pressed = PAIR_BUTTON_NONE;
        return 0;
    case WM_KEYDOWN:
        if (wparam == VK_ESCAPE)
            pair_answer_set(window, PAIR_ANSWER_DECLINED);
        return 0;
    // Closing from the caption or the system menu declines instead of the default destroy.
    case WM_CLOSE:
        pair_answer_set(window, PAIR_ANSWER_DECLINED);
        return 0;
    // Any destruction that did not set an answer counts as declined; clearing the handle lets
    // pair_window_open make a new pop-up.
    case WM_DESTROY:
        if (pair.answer == PAIR_ANSWER_PENDING)
            pair.answer = PAIR_ANSWER_DECLINED;
        pair.window = NULL;
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Registers once. A failure leaves the flag at 0, so the next open tries again.
static int32_t pair_class_register(void)
{
    if (pair.class_registered)
        return 0;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = pair_popup_proc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hCursor = LoadCursorW(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = pair_window_class;
    if (!RegisterClassW(&wc))
        return -1;
    pair.class_registered = 1;
    return 0;
}

HWND pair_window_open(HWND owner, const wchar_t* code)
{
    // Returns null while a pop-up is open, leaving its code unchanged, or when the class cannot be
    // registered.
    if (pair.window || pair_class_register() != 0)
        return NULL;
    pair_window_code_set(code);
    pair.answer = PAIR_ANSWER_PENDING;
    pair.pressed = PAIR_BUTTON_NONE;
    // The scaled client size, widened by AdjustWindowRectEx to include the caption and frame.
    RECT outer = {0, 0, ui_scale(PAIR_CLIENT_WIDTH), ui_scale(PAIR_CLIENT_HEIGHT)};
    AdjustWindowRectEx(&outer, PAIR_STYLE, FALSE, PAIR_EX_STYLE);
    const int32_t width = outer.right - outer.left, height = outer.bottom - outer.top;
    int32_t x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    RECT main_rect;
    // Centred on the owner: an owner 400 wide at left 100 and a pop-up 300 wide give x = 100 + 50
    // = 150. With no owner rectangle, the system picks the place.
    if (owner && GetWindowRect(owner, &main_rect)) {
        x = main_rect.left + (main_rect.right - main_rect.left - width) / 2;
        y = main_rect.top + (main_rect.bottom - main_rect.top - height) / 2;
    }
    // Null when creation fails, and pair.window is then null too.
    pair.window = CreateWindowExW(PAIR_EX_STYLE, pair_window_class, pair_window_title, PAIR_STYLE,
                                  x, y, width, height, owner, NULL, GetModuleHandleW(NULL), NULL);
    return pair.window;
}

HWND pair_window(void)
{
    return pair.window;
}

// Replaces the shown code in the fixed PAIR_CODE_UNITS buffer; the repaint is requested without
// erasing.
void pair_window_code_set(const wchar_t* code)
{
    if (!code || !code[0])
        code = pair_code_none;
    text_copy(code, -1, pair.code, PAIR_CODE_UNITS);
    // A press made while the older code showed must not accept the newer one at its release.
    pair.pressed = PAIR_BUTTON_NONE;
    if (pair.window)
        InvalidateRect(pair.window, NULL, FALSE);
}

// Points into the static buffer, which each pair_window_code_set overwrites.
const wchar_t* pair_window_code(void)
{
    return pair.code;
}

// PAIR_ANSWER_PENDING while the pop-up is open. After it closes, the answer set by a button,
// Escape or Close, or else declined.
int32_t pair_window_answer(void)
{
    return pair.answer;
}
