// The controls of the main window, made from one table in creation order: the header, the
// seven pages, then the call screen's in-call group, keypad, transfer panel and ringing group.
#include "app/ui/controls.h"

#include <commctrl.h>

#include "app/core/app_names.h"
#include "app/core/contacts_store.h"
#include "app/core/settings.h"
#include "app/ui/button_style.h"
#include "app/ui/ui_scale.h"

// Selects which factory control_create uses for a row of control_defs; it is stored in the row's
// int8_t kind.
enum control_kind {
    KIND_BUTTON = 0,    // owner-drawn push button
    KIND_CHECKBOX = 1,
    KIND_EDIT = 2,
    KIND_COMBO = 3,
    KIND_LIST = 4       // report-style list view
};

// Each page's group number is VIEW_GROUP_PAGE_FIRST plus its page index. GROUP_NONE makes
// group_append skip the control, so it joins no group. COMBO_HEIGHT is both the rows' height for
// combos and the value create_combo uses. LIST_COLUMNS_MAX caps the column loop in list_create.
enum {
    GROUP_NONE = -1,
    GROUP_DIAL = VIEW_GROUP_PAGE_FIRST + PAGE_DIAL,
    GROUP_HISTORY = VIEW_GROUP_PAGE_FIRST + PAGE_HISTORY,
    GROUP_CONTACTS = VIEW_GROUP_PAGE_FIRST + PAGE_CONTACTS,
    GROUP_SETTINGS = VIEW_GROUP_PAGE_FIRST + PAGE_SETTINGS,
    GROUP_HELP = VIEW_GROUP_PAGE_FIRST + PAGE_HELP,
    GROUP_ADVANCED = VIEW_GROUP_PAGE_FIRST + PAGE_ADVANCED,
    GROUP_SIGN_IN = VIEW_GROUP_PAGE_FIRST + PAGE_SIGN_IN,
    COMBO_HEIGHT = 180,   // the extent of an open drop-down list, at 96 DPI
    LIST_COLUMNS_MAX = 4
};

// One list-view column; its width is at 96 DPI and is scaled when the column is inserted. A null
// title ends a column array that has fewer than LIST_COLUMNS_MAX entries.
struct list_column {
    const wchar_t* title;
    int32_t width;
};

// One control. For a combo, `items` are its entries; for a list view, `columns`; `bits` are
// the edit's or the list's extra style bits; `font` a font id for the few controls that
// replace font_text or font_bold.
struct control_def {
    // A control_kind value; switching on it in control_create picks the factory.
    int8_t kind;
    // A view group index, or GROUP_NONE (-1) for a control that belongs to no group.
    int8_t group;
    // The child id, passed to CreateWindowExW as the HMENU. It is the key for control_get, for
    // button_style_set and for the slot lookups in controls_create.
    int16_t id;
    // The position and size at 96 DPI; each of the four is scaled separately. create_combo ignores
    // height and uses COMBO_HEIGHT.
    int16_t x, y, width, height;
    // Read only for KIND_BUTTON, where it is handed to button_style_set under the control's id.
    uint8_t style;
    uint32_t bits;
    // The caption for buttons and checkboxes, or the cue banner for edits. Combos and lists leave
    // it null.
    const wchar_t* text;
    const wchar_t* const* items;
    // Filled by COUNT from the items array, so a combo's array must stay below 128 entries to fit
    // int8_t.
    int8_t item_count;
    const list_column* columns;
    // A ui_font id sent with a second WM_SETFONT after creation; -1 keeps the factory's font.
    int8_t font;
};

// The entry index is the speed key: 0 means none and 1-9 are keys 1-9. Because create_combo
// selects item 0, a new form starts with no speed key.
static const wchar_t* const speed_key_items[] = {
    L"No speed key", L"Speed key 1", L"Speed key 2", L"Speed key 3", L"Speed key 4",
    L"Speed key 5", L"Speed key 6", L"Speed key 7", L"Speed key 8", L"Speed key 9"};
static const wchar_t* const dnd_mode_items[] = {L"Reject as busy (486)", L"Send to voicemail"};
static const wchar_t* const transport_items[] = {L"UDP", L"TCP", L"TLS"};
static const wchar_t* const dtmf_items[] = {L"RFC 2833", L"SIP INFO"};
static const wchar_t* const codec_items[] = {L"G.711 A-law (default)", L"G.711 \u00b5-law first",
                                             L"G.722 HD first"};
static const wchar_t* const srtp_items[] = {L"Off", L"Optional", L"Required"};
// Four entries fill LIST_COLUMNS_MAX, so list_create's loop stops on the count and no terminator
// is needed.
static const list_column history_columns[] = {
    {L"", 52}, {L"Name / number", HISTORY_NAME_COLUMN_WIDTH}, {L"When", 92}, {L"Time", 36}};
// The empty fourth entry has a null title, which ends list_create's loop after three columns.
static const list_column contacts_columns[] = {{L"Name", 150}, {L"Number", 116}, {L"Key", 40}, {}};

// Element count of a static array, narrowed to int8_t for control_def.item_count.
#define COUNT(a) (int8_t)(sizeof(a) / sizeof((a)[0]))
// These macros fill control_def positionally, so their argument order must follow the struct's
// field order. Every kind except EDIT_FONT sets font to -1.
#define BUTTON(group, id, text, x, y, w, h, style) \
    {KIND_BUTTON, group, id, x, y, w, h, style, 0, text, NULL, 0, NULL, -1}
#define CHECKBOX(group, id, text, x, y, w, h) \
    {KIND_CHECKBOX, group, id, x, y, w, h, 0, 0, text, NULL, 0, NULL, -1}
#define EDIT(group, id, cue, x, y, w, h, bits) \
    {KIND_EDIT, group, id, x, y, w, h, 0, bits, cue, NULL, 0, NULL, -1}
#define EDIT_FONT(group, id, cue, x, y, w, h, bits, font) \
    {KIND_EDIT, group, id, x, y, w, h, 0, bits, cue, NULL, 0, NULL, font}
#define COMBO(group, id, items, x, y, w) \
    {KIND_COMBO, group, id, x, y, w, COMBO_HEIGHT, 0, 0, NULL, items, COUNT(items), NULL, -1}
#define COMBO_EMPTY(group, id, x, y, w) \
    {KIND_COMBO, group, id, x, y, w, COMBO_HEIGHT, 0, 0, NULL, NULL, 0, NULL, -1}
#define LIST(group, id, x, y, w, h, bits, columns) \
    {KIND_LIST, group, id, x, y, w, h, 0, bits, NULL, NULL, 0, columns, -1}
// Dial key of row r, column c: 41 + 100 x column, 192 + 62 x row.
#define DIAL_KEY(r, c, text) \
    BUTTON(GROUP_DIAL, ID_DIAL_KEYS + 3 * (r) + (c), text, 41 + 100 * (c), 192 + 62 * (r), 58, \
           58, STYLE_DIAL_KEY)
// In-call key of row r, column c: 50 + 84 x column, 328 + 42 x row.
#define IN_CALL_KEY(r, c, text) \
    BUTTON(VIEW_GROUP_KEYPAD, ID_IN_CALL_KEYS + 3 * (r) + (c), text, 50 + 84 * (c), \
           328 + 42 * (r), 72, 38, STYLE_IN_CALL_KEY)

// Report view with a single selection that stays highlighted when the list loses focus. The two
// lists add sorting flags to it.
static const uint32_t list_style_single = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;

// The rows are created in this order, which also sets each group's member order and, through the Z
// order, the tab order among siblings. DIAL_KEY(1, 2) traces as id ID_DIAL_KEYS + 5, x 41 + 200 =
// 241, y 192 + 62 = 254.
static const control_def control_defs[] = {
    // Header.
    BUTTON(VIEW_GROUP_NAV, ID_DND_BUTTON, L"DND", 10, 60, 112, 22, STYLE_TOGGLE),
    BUTTON(VIEW_GROUP_NAV, ID_AUTO_ANSWER_BUTTON, L"Auto answer", 130, 60, 124, 22, STYLE_TOGGLE),
    BUTTON(VIEW_GROUP_NAV, ID_TAB_DIAL, L"Dial", 0, 86, 68, 34, STYLE_TAB),
    BUTTON(VIEW_GROUP_NAV, ID_TAB_HISTORY, L"History", 68, 86, 68, 34, STYLE_TAB),
    BUTTON(VIEW_GROUP_NAV, ID_TAB_CONTACTS, L"Contacts", 136, 86, 68, 34, STYLE_TAB),
    BUTTON(VIEW_GROUP_NAV, ID_TAB_SETTINGS, L"Settings", 204, 86, 68, 34, STYLE_TAB),
    BUTTON(VIEW_GROUP_NAV, ID_TAB_HELP, L"Help", 272, 86, 68, 34, STYLE_TAB),

    // Dial page; the suggestion link belongs to no group.
    EDIT_FONT(GROUP_DIAL, ID_DIAL_BOX, L"Number", 14, 128, 272, 40, ES_CENTER, FONT_DIAL),
    BUTTON(GROUP_DIAL, ID_BACKSPACE, L"\u232b", 292, 132, 36, 32, STYLE_SECONDARY),
    BUTTON(GROUP_NONE, ID_SUGGESTION_LINK, L"", 14, 170, 314, 20, STYLE_LINK),
    DIAL_KEY(0, 0, L"1"), DIAL_KEY(0, 1, L"2"), DIAL_KEY(0, 2, L"3"),
    DIAL_KEY(1, 0, L"4"), DIAL_KEY(1, 1, L"5"), DIAL_KEY(1, 2, L"6"),
    DIAL_KEY(2, 0, L"7"), DIAL_KEY(2, 1, L"8"), DIAL_KEY(2, 2, L"9"),
    DIAL_KEY(3, 0, L"*"), DIAL_KEY(3, 1, L"0"), DIAL_KEY(3, 2, L"#"),
    BUTTON(GROUP_DIAL, ID_CALL_BUTTON, L"Call", 80, 446, 180, 46, STYLE_PRIMARY),
    BUTTON(GROUP_DIAL, ID_VOICEMAIL_BUTTON, L"Voicemail", 24, 502, 92, 26, STYLE_SECONDARY),
    BUTTON(GROUP_DIAL, ID_PICKUP_BUTTON, L"Pickup", 124, 502, 92, 26, STYLE_SECONDARY),
    BUTTON(GROUP_DIAL, ID_REDIAL_BUTTON, L"Redial", 224, 502, 92, 26, STYLE_SECONDARY),

    // History page.
    BUTTON(GROUP_HISTORY, ID_FILTER_ALL, L"All", 12, 128, 50, 24, STYLE_FILTER),
    BUTTON(GROUP_HISTORY, ID_FILTER_MISSED, L"Missed", 68, 128, 70, 24, STYLE_FILTER),
    BUTTON(GROUP_HISTORY, ID_FILTER_RECEIVED, L"Received", 144, 128, 80, 24, STYLE_FILTER),
    BUTTON(GROUP_HISTORY, ID_FILTER_DIALLED, L"Dialled", 230, 128, 74, 24, STYLE_FILTER),
    LIST(GROUP_HISTORY, ID_HISTORY_LIST, 12, 160, 316, 362, list_style_single | LVS_NOSORTHEADER,
         history_columns),
    BUTTON(GROUP_HISTORY, ID_CALL_BACK_BUTTON, L"Call back", 12, 530, 150, 30, STYLE_PRIMARY),
    BUTTON(GROUP_HISTORY, ID_CLEAR_HISTORY_BUTTON, L"Clear history", 170, 530, 158, 30,
           STYLE_SECONDARY),

    // Contacts page.
    EDIT(GROUP_CONTACTS, ID_CONTACT_SEARCH_EDIT, L"Search contacts", 12, 128, 316, 24, 0),
    EDIT(GROUP_CONTACTS, ID_CONTACT_NAME_EDIT, L"Name", 12, 160, 150, 24, 0),
    EDIT(GROUP_CONTACTS, ID_CONTACT_NUMBER_EDIT, L"Number / extension", 168, 160, 160, 24, 0),
    COMBO(GROUP_CONTACTS, ID_SPEED_KEY_COMBO, speed_key_items, 12, 190, 112),
    BUTTON(GROUP_CONTACTS, ID_CONTACT_ADD_BUTTON, L"Add", 130, 189, 90, 26, STYLE_RED),
    BUTTON(GROUP_CONTACTS, ID_IMPORT_CSV_BUTTON, L"Import CSV\u2026", 226, 189, 102, 26,
           STYLE_SECONDARY),
    LIST(GROUP_CONTACTS, ID_CONTACTS_LIST, 12, 222, 316, 300, list_style_single | LVS_SORTASCENDING,
         contacts_columns),
    BUTTON(GROUP_CONTACTS, ID_CONTACT_CALL_BUTTON, L"Call", 12, 530, 100, 30, STYLE_PRIMARY),
    BUTTON(GROUP_CONTACTS, ID_CONTACT_EDIT_BUTTON, L"Edit", 120, 530, 100, 30, STYLE_SECONDARY),
    BUTTON(GROUP_CONTACTS, ID_CONTACT_DELETE_BUTTON, L"Delete", 228, 530, 100, 30, STYLE_SECONDARY),

    // Settings page; the two device lists are filled when the page opens.
    BUTTON(GROUP_SETTINGS, ID_SIGN_OUT_BUTTON, L"Sign out", 12, 162, 100, 26, STYLE_SECONDARY),
    BUTTON(GROUP_SETTINGS, ID_ADVANCED_BUTTON, L"Advanced\u2026", 120, 162, 110, 26,
           STYLE_SECONDARY),
    COMBO_EMPTY(GROUP_SETTINGS, ID_MIC_COMBO, 96, 214, 232),
    COMBO_EMPTY(GROUP_SETTINGS, ID_SPEAKER_COMBO, 96, 242, 232),
    BUTTON(GROUP_SETTINGS, ID_MIC_TEST_BUTTON, L"Test microphone", 12, 272, 122, 26, STYLE_RED),
    BUTTON(GROUP_SETTINGS, ID_TEST_TONE_BUTTON, L"Play test tone", 12, 304, 122, 26, STYLE_RED),
    BUTTON(GROUP_SETTINGS, ID_MIC_PRIVACY_BUTTON, L"Microphone privacy\u2026", 142, 304, 186, 26,
           STYLE_SECONDARY),
    COMBO(GROUP_SETTINGS, ID_DND_MODE_COMBO, dnd_mode_items, 128, 384, 200),
    CHECKBOX(GROUP_SETTINGS, ID_LINKS_CHECKBOX, L"Open tel: and sip: links with Nuv Phone", 12, 414,
             316, 22),
    CHECKBOX(GROUP_SETTINGS, ID_AUTOSTART_CHECKBOX, L"Start with Windows (in the tray)", 12, 438,
             316, 22),
    CHECKBOX(GROUP_SETTINGS, ID_CLOSE_TO_TRAY_CHECKBOX,
             L"Close button keeps Nuv running in the tray", 12, 462, 316, 22),
    CHECKBOX(GROUP_SETTINGS, ID_LOG_CHECKBOX, L"Write a diagnostic log (from next start)", 12, 486,
             316, 22),

    // Help page.
    BUTTON(GROUP_HELP, ID_CALL_SUPPORT_BUTTON, L"Call support", 12, 356, 150, 30, STYLE_PRIMARY),
    BUTTON(GROUP_HELP, ID_WEBSITE_BUTTON, L"Website", 170, 356, 158, 30, STYLE_SECONDARY),
    BUTTON(GROUP_HELP, ID_DATA_FOLDER_BUTTON, L"Open my Nuv data folder", 12, 520, 316, 24,
           STYLE_LINK),

    // Advanced page: the 19 account fields in the order of the [Account] keys.
    EDIT(GROUP_ADVANCED, ID_ADV_DISPLAY_NAME, L"shown to people you call", 120, 124, 208, 22, 0),
    EDIT(GROUP_ADVANCED, ID_ADV_USERNAME, L"Halvoro username", 120, 148, 208, 22, 0),
    EDIT(GROUP_ADVANCED, ID_ADV_AUTH_ID, L"only if different", 120, 172, 208, 22, 0),
    EDIT(GROUP_ADVANCED, ID_ADV_PASSWORD, L"password", 120, 196, 208, 22, ES_PASSWORD),
    EDIT(GROUP_ADVANCED, ID_ADV_EXTENSION, L"e.g. 101 (display only)", 120, 220, 208, 22, 0),
    EDIT(GROUP_ADVANCED, ID_ADV_DOMAIN, default_sip_domain, 120, 244, 152, 22, 0),
    EDIT(GROUP_ADVANCED, ID_ADV_PORT, L"5060", 276, 244, 52, 22, ES_NUMBER),
    COMBO(GROUP_ADVANCED, ID_ADV_TRANSPORT, transport_items, 120, 268, 70),
    COMBO(GROUP_ADVANCED, ID_ADV_DTMF, dtmf_items, 240, 268, 88),
    COMBO(GROUP_ADVANCED, ID_ADV_CODECS, codec_items, 120, 292, 208),
    EDIT(GROUP_ADVANCED, ID_ADV_PROXY, L"optional, host[:port]", 120, 316, 208, 22, 0),
    EDIT(GROUP_ADVANCED, ID_ADV_STUN, L"optional, host[:port]", 120, 340, 208, 22, 0),
    EDIT(GROUP_ADVANCED, ID_ADV_VOICEMAIL_CODE, L"ask admin", 120, 364, 80, 22, 0),
    EDIT(GROUP_ADVANCED, ID_ADV_PARK_CODE, L"*70", 120, 388, 80, 22, 0),
    EDIT(GROUP_ADVANCED, ID_ADV_PICKUP_CODE, L"*40", 206, 388, 80, 22, 0),
    COMBO(GROUP_ADVANCED, ID_ADV_SRTP, srtp_items, 120, 412, 90),
    EDIT(GROUP_ADVANCED, ID_ADV_EXPIRES, L"300", 284, 412, 44, 22, ES_NUMBER),
    CHECKBOX(GROUP_ADVANCED, ID_ADV_PUBLIC_ADDRESS, L"Use my public IP in Contact (NAT)", 12, 436,
             316, 22),
    CHECKBOX(GROUP_ADVANCED, ID_ADV_SERVER_ONLY, L"Accept calls only from my SIP server", 12, 460,
             316, 22),
    BUTTON(GROUP_ADVANCED, ID_SAVE_CONNECT_BUTTON, L"Save & connect", 12, 488, 128, 28, STYLE_RED),
    BUTTON(GROUP_ADVANCED, ID_DEFAULTS_BUTTON, L"Defaults", 146, 488, 86, 28, STYLE_SECONDARY),
    BUTTON(GROUP_ADVANCED, ID_BACK_BUTTON, L"Back", 238, 488, 90, 28, STYLE_SECONDARY),
    EDIT(GROUP_ADVANCED, ID_CRM_PORT_EDIT, L"47017", 78, 518, 64, 20, ES_NUMBER),
    EDIT(GROUP_ADVANCED, ID_CRM_ORIGINS_EDIT, L"allowed CRM pages, comma separated", 78, 540, 250,
         20, 0),

    // Sign-in page.
    EDIT_FONT(GROUP_SIGN_IN, ID_SIGNIN_USERNAME_EDIT, L"Username", 50, 290, 240, 30, 0, FONT_TITLE),
    EDIT_FONT(GROUP_SIGN_IN, ID_SIGNIN_PASSWORD_EDIT, L"Password", 50, 328, 240, 30, ES_PASSWORD,
              FONT_TITLE),
    CHECKBOX(GROUP_SIGN_IN, ID_REMEMBER_CHECKBOX, L"Remember me on this computer", 50, 366, 240,
             22),
    BUTTON(GROUP_SIGN_IN, ID_SIGN_IN_BUTTON, L"Sign in", 50, 398, 240, 42, STYLE_SIGN_IN),
    BUTTON(GROUP_SIGN_IN, ID_ADVANCED_SETTINGS_LINK, L"Advanced settings", 50, 448, 240, 22,
           STYLE_LINK),

    // In-call group: the four small buttons stand 80 apart.
    BUTTON(VIEW_GROUP_IN_CALL, ID_MUTE_BUTTON, L"Mute", 14, 252, 72, 48, STYLE_IN_CALL),
    BUTTON(VIEW_GROUP_IN_CALL, ID_HOLD_BUTTON, L"Hold", 94, 252, 72, 48, STYLE_IN_CALL),
    BUTTON(VIEW_GROUP_IN_CALL, ID_KEYPAD_BUTTON, L"Keypad", 174, 252, 72, 48, STYLE_IN_CALL),
    BUTTON(VIEW_GROUP_IN_CALL, ID_TRANSFER_OPEN_BUTTON, L"Transfer", 254, 252, 72, 48,
           STYLE_IN_CALL),
    BUTTON(VIEW_GROUP_IN_CALL, ID_HANG_UP_BUTTON, L"Hang up", 90, 514, 160, 50, STYLE_DARK),

    // In-call keypad.
    IN_CALL_KEY(0, 0, L"1"), IN_CALL_KEY(0, 1, L"2"), IN_CALL_KEY(0, 2, L"3"),
    IN_CALL_KEY(1, 0, L"4"), IN_CALL_KEY(1, 1, L"5"), IN_CALL_KEY(1, 2, L"6"),
    IN_CALL_KEY(2, 0, L"7"), IN_CALL_KEY(2, 1, L"8"), IN_CALL_KEY(2, 2, L"9"),
    IN_CALL_KEY(3, 0, L"*"), IN_CALL_KEY(3, 1, L"0"), IN_CALL_KEY(3, 2, L"#"),

    // Transfer panel, over the same area as the keypad. The Park button's caption gets the
    // park code at start-up.
    EDIT(VIEW_GROUP_TRANSFER, ID_TRANSFER_EDIT, L"Extension or number, e.g. 102", 24, 328, 196,
         28, 0),
    BUTTON(VIEW_GROUP_TRANSFER, ID_TRANSFER_BUTTON, L"Transfer", 226, 328, 90, 28, STYLE_TRANSFER),
    BUTTON(VIEW_GROUP_TRANSFER, ID_PARK_BUTTON, L"Park call", 24, 364, 292, 28, STYLE_IN_CALL),

    // Ringing group.
    BUTTON(VIEW_GROUP_INCOMING, ID_ANSWER_BUTTON, L"Answer", 36, 356, 124, 52, STYLE_PRIMARY),
    BUTTON(VIEW_GROUP_INCOMING, ID_DECLINE_BUTTON, L"Decline", 180, 356, 124, 52, STYLE_DARK),
};

// control_table's slots 19-28, by control id; slots 0-18 are the Advanced fields.
static const struct {
    // A control_slot value, the index into controls.table.
    int16_t slot;
    // The child id whose handle goes into that slot.
    int16_t id;
} slot_ids[] = {
    {SLOT_TRANSFER_EDIT, ID_TRANSFER_EDIT},
    {SLOT_CONTACT_ADD_BUTTON, ID_CONTACT_ADD_BUTTON},
    {SLOT_CONTACT_SEARCH_EDIT, ID_CONTACT_SEARCH_EDIT},
    {SLOT_SPEED_KEY_COMBO, ID_SPEED_KEY_COMBO},
    {SLOT_CONTACT_NUMBER_EDIT, ID_CONTACT_NUMBER_EDIT},
    {SLOT_CONTACT_NAME_EDIT, ID_CONTACT_NAME_EDIT},
    {SLOT_CONTACTS_LIST, ID_CONTACTS_LIST},
    {SLOT_HISTORY_LIST, ID_HISTORY_LIST},
    {SLOT_SUGGESTION_LINK, ID_SUGGESTION_LINK},
    {SLOT_DIAL_BOX, ID_DIAL_BOX},
};

// Indexed by view group: the seven pages, then nav, in-call, keypad, transfer and incoming.
// group_append drops a control beyond its group's capacity. No entry exceeds PAGE_CONTROLS_MAX,
// the row width of controls.groups.
static const int32_t group_capacity[VIEW_GROUP_COUNT] = {
    PAGE_CONTROLS_MAX, PAGE_CONTROLS_MAX, PAGE_CONTROLS_MAX, PAGE_CONTROLS_MAX,
    PAGE_CONTROLS_MAX, PAGE_CONTROLS_MAX, PAGE_CONTROLS_MAX, NAV_CONTROLS_MAX,
    INCALL_CONTROLS_MAX, KEYPAD_CONTROLS, TRANSFER_CONTROLS, INCOMING_CONTROLS_MAX};

// The module's state, filled once by controls_create and only read afterwards.
static struct {
    // The parent of every control; it must be set before any factory runs, because
    // control_window_create reads it.
    HWND window;
    HINSTANCE instance;
    // Indexed by control_slot; slots with no matching control stay null.
    HANDLE table[CONTROL_TABLE_SLOTS];
    // The number of filled entries in each row of groups.
    int32_t group_count[VIEW_GROUP_COUNT];
    // Each group's handles in creation order, null handles included.
    HWND groups[VIEW_GROUP_COUNT][PAGE_CONTROLS_MAX];
} controls;

// All factories pass through here. WS_VISIBLE is never added, so every control starts hidden. Each
// of x, y, width and height goes through ui_scale separately. The child id travels as the HMENU
// argument.
static HWND control_window_create(const wchar_t* class_name, DWORD ex_style, DWORD style,
                                  const wchar_t* text, int32_t id, int32_t x, int32_t y,
                                  int32_t width, int32_t height, HFONT font)
{
    HWND control = CreateWindowExW(ex_style, class_name, text, WS_CHILD | style, ui_scale(x),
                                   ui_scale(y), ui_scale(width), ui_scale(height),
                                   controls.window, (HMENU)(INT_PTR)id, controls.instance, NULL);
    // The font is sent with redraw TRUE, and only when creation succeeded.
    if (control)
        SendMessageW(control, WM_SETFONT, (WPARAM)font, TRUE);
    return control;
}

// A null font falls back to FONT_TEXT. control_create always passes FONT_BOLD for owner-drawn
// buttons and FONT_TEXT for checkboxes.
HWND create_button(const wchar_t* caption, uint32_t style_bits, int32_t id, int32_t x,
                   int32_t y, int32_t width, int32_t height, HFONT font)
{
    return control_window_create(L"BUTTON", 0, style_bits, caption, id, x, y, width, height,
                                 font ? font : ui_font(FONT_TEXT));
}

// The text starts empty. EM_SETCUEBANNER with wParam TRUE keeps the cue visible while the edit has
// focus, and no cue is set when cue is null.
HWND create_edit(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                 const wchar_t* cue, uint32_t extra_bits)
{
    HWND edit = control_window_create(L"EDIT", WS_EX_CLIENTEDGE,
                                      WS_TABSTOP | ES_AUTOHSCROLL | extra_bits, L"", id, x, y,
                                      width, height, ui_font(FONT_TEXT));
    if (edit && cue)
        SendMessageW(edit, EM_SETCUEBANNER, TRUE, (LPARAM)cue);
    return edit;
}

// CBS_DROPDOWNLIST allows choosing only, not typing. The height given is the extent of the open
// list.
HWND create_combo(int32_t id, int32_t x, int32_t y, int32_t width, const wchar_t* const* items,
                  int32_t item_count)
{
    HWND combo = control_window_create(L"COMBOBOX", 0, WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                                       L"", id, x, y, width, COMBO_HEIGHT, ui_font(FONT_TEXT));
    if (!combo)
        return NULL;
    for (int32_t i = 0; i < item_count; i++)
        SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)items[i]);
    // Selects the first item. For COMBO_EMPTY rows there are no items yet, so index 0 is out of
    // range and nothing is selected.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return combo;
}

// def->columns must not be null, since the loop reads it directly; both LIST rows supply an array.
static HWND list_create(const control_def* def)
{
    HWND list = control_window_create(WC_LISTVIEWW, WS_EX_CLIENTEDGE, WS_TABSTOP | def->bits,
                                      L"", def->id, def->x, def->y, def->width, def->height,
                                      ui_font(FONT_TEXT));
    if (!list)
        return NULL;
    // Full-row selection highlights whole rows, and double buffering paints the list off-screen.
    // Both bits are passed as mask and value, so they are switched on.
    const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    // Stops at LIST_COLUMNS_MAX or at the first null title, whichever comes first. Each column is
    // inserted at index i.
    for (int32_t i = 0; i < LIST_COLUMNS_MAX && def->columns[i].title; i++) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = (wchar_t*)def->columns[i].title;
        column.cx = ui_scale(def->columns[i].width);
        SendMessageW(list, LVM_INSERTCOLUMNW, (WPARAM)i, (LPARAM)&column);
    }
    return list;
}

// Creates one row of control_defs. A def->font of 0 or more then overrides the factory's font; the
// dial box, for example, first gets FONT_TEXT from create_edit and then FONT_DIAL.
static HWND control_create(const control_def* def)
{
    HWND control = NULL;
    switch (def->kind) {
    case KIND_BUTTON:
        control = create_button(def->text, WS_TABSTOP | BS_OWNERDRAW, def->id, def->x, def->y,
                                def->width, def->height, ui_font(FONT_BOLD));
        // The style is recorded by id even when CreateWindowExW failed.
        button_style_set(def->id, def->style);
        break;
    case KIND_CHECKBOX:
        control = create_button(def->text, WS_TABSTOP | BS_AUTOCHECKBOX, def->id, def->x,
                                def->y, def->width, def->height, ui_font(FONT_TEXT));
        break;
    case KIND_EDIT:
        control = create_edit(def->id, def->x, def->y, def->width, def->height, def->text,
                              def->bits);
        break;
    case KIND_COMBO:
        control = create_combo(def->id, def->x, def->y, def->width, def->items,
                               def->item_count);
        break;
    case KIND_LIST:
        control = list_create(def);
        break;
    }
    // The override is skipped when creation failed.
    if (control && def->font >= 0)
        SendMessageW(control, WM_SETFONT, (WPARAM)ui_font(def->font), TRUE);
    return control;
}

// Adds a handle to a group. GROUP_NONE and out-of-range groups are ignored, and once a group
// reaches its capacity later controls are silently left out. A null handle is still appended.
static void group_append(int32_t group, HWND control)
{
    if (group < 0 || group >= VIEW_GROUP_COUNT)
        return;
    int32_t* count = &controls.group_count[group];
    if (*count < group_capacity[group])
        controls.groups[group][(*count)++] = control;
}

// Creates every row of control_defs, then files each handle three ways: into its group, into the
// Advanced slots, and into the slot_ids slots.
int32_t controls_create(HWND window, HINSTANCE instance)
{
    controls.window = window;
    controls.instance = instance;
    // The two fixed slots are stored before any control is created.
    controls.table[SLOT_MAIN_WINDOW] = window;
    controls.table[SLOT_APP_INSTANCE] = (HANDLE)instance;
    for (const control_def& def : control_defs) {
        HWND control = control_create(&def);
        group_append(def.group, control);
        // The Advanced fields map by offset: the id ID_ADVANCED_FIELDS + 3 lands in slot 3. This
        // depends on their ids being consecutive within the range.
        if (def.id >= ID_ADVANCED_FIELDS && def.id <= ID_ADVANCED_FIELDS_LAST)
            controls.table[SLOT_ADVANCED_FIELDS + def.id - ID_ADVANCED_FIELDS] = control;
        // A linear scan of the ten pairs for each row; a match overwrites the slot with this
        // handle, which may be null.
        for (const auto& slot : slot_ids)
            if (slot.id == def.id)
                controls.table[slot.slot] = control;
    }
    // A contact keeps 63 characters of its name; the number edit is left longer, so that
    // the form sees a number too long and refuses it rather than keeping it cut.
    SendMessageW(GetDlgItem(window, ID_CONTACT_NAME_EDIT), EM_LIMITTEXT, CONTACT_TEXT_UNITS - 1,
                 0);
    // Always 0; a failed control shows up only as a null handle.
    return 0;
}

// Bounds-checked read; before controls_create runs, every slot is null because the struct is
// static.
HANDLE control_table(int32_t slot)
{
    return slot >= 0 && slot < CONTROL_TABLE_SLOTS ? controls.table[slot] : NULL;
}

// Null until controls_create has stored the window; after that, GetDlgItem looks the id up among
// the window's children.
HWND control_get(int32_t id)
{
    return controls.window ? GetDlgItem(controls.window, id) : NULL;
}

// Returns a pointer into the static groups array, which stays valid for the program's life and
// holds *count handles. An unknown group gives a null pointer and a count of 0.
const HWND* control_group(int32_t group, int32_t* count)
{
    if (group < 0 || group >= VIEW_GROUP_COUNT) {
        *count = 0;
        return NULL;
    }
    *count = controls.group_count[group];
    return controls.groups[group];
}
