// The main window's controls as the product's layout gives them, written out independently
// of the program's own table: id, kind, place and size at 96 DPI, the group that shows it,
// the owner-drawn style, extra style bits and the caption, in creation order.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "app/core/app_names.h"
#include "app/core/view_rules.h"
#include "app/ui/button_style.h"

// Kinds of control an entry can be; expected_control::kind stores these enumerators as a plain
// int.
enum expected_kind { K_BUTTON, K_CHECK, K_EDIT, K_COMBO, K_LIST };
// Group value for a control that no view group shows or hides; the only entry using it is the link
// under the dial box (1003).
enum { G_NONE = -1 };

// One expected control. The vector's order is the creation order, so an entry's position carries
// meaning as well as its fields.
struct expected_control {
    // Control id; no two entries share one, and the two keypad runs take 1010–1021 and 1410–1421.
    int id;
    // An expected_kind value.
    int kind;
    int x, y, w, h;  // a combo's h is its open list's extent and is not looked at
    int group;       // view_group, or G_NONE
    int style;       // STYLE_* of an owner-drawn button
    DWORD bits;      // extra style bits of an edit or a list
    // nullptr where the entry gives no caption string at all (lists, combos, 1360 and 1407), which
    // differs from L"", an empty caption.
    const wchar_t* caption;
};

// Builds the table from five runs appended in order: navigation and the dial header, the dial
// keypad, the page controls, the in-call keypad, then the transfer and incoming-call controls.
// Each call returns a fresh vector.
inline std::vector<expected_control> expected_layout(void)
{
    // Each page's group is its PAGE_* index offset by VIEW_GROUP_PAGE_FIRST, so these values
    // follow the page numbering of view_rules.h.
    const int dial = VIEW_GROUP_PAGE_FIRST + PAGE_DIAL, history = VIEW_GROUP_PAGE_FIRST + PAGE_HISTORY,
              contacts = VIEW_GROUP_PAGE_FIRST + PAGE_CONTACTS,
              settings = VIEW_GROUP_PAGE_FIRST + PAGE_SETTINGS, help = VIEW_GROUP_PAGE_FIRST + PAGE_HELP,
              advanced = VIEW_GROUP_PAGE_FIRST + PAGE_ADVANCED,
              sign_in = VIEW_GROUP_PAGE_FIRST + PAGE_SIGN_IN, nav = VIEW_GROUP_NAV;
    // Style bits shared by both list views; history adds LVS_NOSORTHEADER to them and contacts
    // adds LVS_SORTASCENDING.
    const DWORD list = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
    // Key captions in row-major order, three per row, so index k lands in column k % 3 and row k /
    // 3 of both keypads.
    const wchar_t* keys[12] = {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"*", L"0", L"#"};
    // The tabs are 68 pixels wide and abut one another: x runs 0, 68, 136, 204, 272, and the last
    // tab ends at 340.
    std::vector<expected_control> c = {
        {1050, K_BUTTON, 10, 60, 112, 22, nav, STYLE_TOGGLE, 0, L"DND"},
        {1051, K_BUTTON, 130, 60, 124, 22, nav, STYLE_TOGGLE, 0, L"Auto answer"},
        {1040, K_BUTTON, 0, 86, 68, 34, nav, STYLE_TAB, 0, L"Dial"},
        {1041, K_BUTTON, 68, 86, 68, 34, nav, STYLE_TAB, 0, L"History"},
        {1042, K_BUTTON, 136, 86, 68, 34, nav, STYLE_TAB, 0, L"Contacts"},
        {1043, K_BUTTON, 204, 86, 68, 34, nav, STYLE_TAB, 0, L"Settings"},
        {1044, K_BUTTON, 272, 86, 68, 34, nav, STYLE_TAB, 0, L"Help"},
        {1000, K_EDIT, 14, 128, 272, 40, dial, 0, ES_CENTER, L""},
        {1001, K_BUTTON, 292, 132, 36, 32, dial, STYLE_SECONDARY, 0, L"\u232b"},
        {1003, K_BUTTON, 14, 170, 314, 20, G_NONE, STYLE_LINK, 0, L""},
    };
    // Dial keys 1010–1021 sit in columns 100 apart from x 41 and rows 62 apart from y 192. For
    // example, k = 10 ("0") is column 1 and row 3, so x = 141 and y = 378.
    for (int k = 0; k < 12; k++)
        c.push_back({1010 + k, K_BUTTON, 41 + 100 * (k % 3), 192 + 62 * (k / 3), 58, 58, dial,
                     STYLE_DIAL_KEY, 0, keys[k]});
    // Grouped by page in the order dial, history, contacts, settings, help, advanced, sign-in,
    // then the in-call bar. The combos carry h 0.
    std::vector<expected_control> pages = {
        {1002, K_BUTTON, 80, 446, 180, 46, dial, STYLE_PRIMARY, 0, L"Call"},
        {1030, K_BUTTON, 24, 502, 92, 26, dial, STYLE_SECONDARY, 0, L"Voicemail"},
        {1031, K_BUTTON, 124, 502, 92, 26, dial, STYLE_SECONDARY, 0, L"Pickup"},
        {1032, K_BUTTON, 224, 502, 92, 26, dial, STYLE_SECONDARY, 0, L"Redial"},

        {1101, K_BUTTON, 12, 128, 50, 24, history, STYLE_FILTER, 0, L"All"},
        {1102, K_BUTTON, 68, 128, 70, 24, history, STYLE_FILTER, 0, L"Missed"},
        {1103, K_BUTTON, 144, 128, 80, 24, history, STYLE_FILTER, 0, L"Received"},
        {1104, K_BUTTON, 230, 128, 74, 24, history, STYLE_FILTER, 0, L"Dialled"},
        {1100, K_LIST, 12, 160, 316, 362, history, 0, list | LVS_NOSORTHEADER, nullptr},
        {1110, K_BUTTON, 12, 530, 150, 30, history, STYLE_PRIMARY, 0, L"Call back"},
        {1111, K_BUTTON, 170, 530, 158, 30, history, STYLE_SECONDARY, 0, L"Clear history"},

        {1207, K_EDIT, 12, 128, 316, 24, contacts, 0, 0, L""},
        {1200, K_EDIT, 12, 160, 150, 24, contacts, 0, 0, L""},
        {1201, K_EDIT, 168, 160, 160, 24, contacts, 0, 0, L""},
        {1202, K_COMBO, 12, 190, 112, 0, contacts, 0, 0, nullptr},
        {1203, K_BUTTON, 130, 189, 90, 26, contacts, STYLE_RED, 0, L"Add"},
        {1209, K_BUTTON, 226, 189, 102, 26, contacts, STYLE_SECONDARY, 0, L"Import CSV\u2026"},
        {1204, K_LIST, 12, 222, 316, 300, contacts, 0, list | LVS_SORTASCENDING, nullptr},
        {1205, K_BUTTON, 12, 530, 100, 30, contacts, STYLE_PRIMARY, 0, L"Call"},
        {1208, K_BUTTON, 120, 530, 100, 30, contacts, STYLE_SECONDARY, 0, L"Edit"},
        {1206, K_BUTTON, 228, 530, 100, 30, contacts, STYLE_SECONDARY, 0, L"Delete"},

        {1370, K_BUTTON, 12, 162, 100, 26, settings, STYLE_SECONDARY, 0, L"Sign out"},
        {1371, K_BUTTON, 120, 162, 110, 26, settings, STYLE_SECONDARY, 0, L"Advanced\u2026"},
        {1372, K_COMBO, 96, 214, 232, 0, settings, 0, 0, nullptr},
        {1373, K_COMBO, 96, 242, 232, 0, settings, 0, 0, nullptr},
        {1374, K_BUTTON, 12, 272, 122, 26, settings, STYLE_RED, 0, L"Test microphone"},
        {1375, K_BUTTON, 12, 304, 122, 26, settings, STYLE_RED, 0, L"Play test tone"},
        {1376, K_BUTTON, 142, 304, 186, 26, settings, STYLE_SECONDARY, 0, L"Microphone privacy\u2026"},
        {1377, K_COMBO, 128, 384, 200, 0, settings, 0, 0, nullptr},
        {1378, K_CHECK, 12, 414, 316, 22, settings, 0, 0, L"Open tel: and sip: links with Nuv Phone"},
        {1379, K_CHECK, 12, 438, 316, 22, settings, 0, 0, L"Start with Windows (in the tray)"},
        {1380, K_CHECK, 12, 462, 316, 22, settings, 0, 0, L"Close button keeps Nuv running in the tray"},
        {1381, K_CHECK, 12, 486, 316, 22, settings, 0, 0, L"Write a diagnostic log (from next start)"},

        {1390, K_BUTTON, 12, 356, 150, 30, help, STYLE_PRIMARY, 0, L"Call support"},
        {1391, K_BUTTON, 170, 356, 158, 30, help, STYLE_SECONDARY, 0, L"Website"},
        {1392, K_BUTTON, 12, 520, 316, 24, help, STYLE_LINK, 0, L"Open my Nuv data folder"},

        {1300, K_EDIT, 120, 124, 208, 22, advanced, 0, 0, L""},
        {1301, K_EDIT, 120, 148, 208, 22, advanced, 0, 0, L""},
        {1302, K_EDIT, 120, 172, 208, 22, advanced, 0, 0, L""},
        {1303, K_EDIT, 120, 196, 208, 22, advanced, 0, ES_PASSWORD, L""},
        {1304, K_EDIT, 120, 220, 208, 22, advanced, 0, 0, L""},
        {1305, K_EDIT, 120, 244, 152, 22, advanced, 0, 0, L""},
        {1306, K_EDIT, 276, 244, 52, 22, advanced, 0, ES_NUMBER, L""},
        {1307, K_COMBO, 120, 268, 70, 0, advanced, 0, 0, nullptr},
        {1308, K_COMBO, 240, 268, 88, 0, advanced, 0, 0, nullptr},
        {1309, K_COMBO, 120, 292, 208, 0, advanced, 0, 0, nullptr},
        {1310, K_EDIT, 120, 316, 208, 22, advanced, 0, 0, L""},
        {1311, K_EDIT, 120, 340, 208, 22, advanced, 0, 0, L""},
        {1312, K_EDIT, 120, 364, 80, 22, advanced, 0, 0, L""},
        {1313, K_EDIT, 120, 388, 80, 22, advanced, 0, 0, L""},
        {1314, K_EDIT, 206, 388, 80, 22, advanced, 0, 0, L""},
        {1315, K_COMBO, 120, 412, 90, 0, advanced, 0, 0, nullptr},
        {1316, K_EDIT, 284, 412, 44, 22, advanced, 0, ES_NUMBER, L""},
        {1317, K_CHECK, 12, 436, 316, 22, advanced, 0, 0, L"Use my public IP in Contact (NAT)"},
        {1318, K_CHECK, 12, 460, 316, 22, advanced, 0, 0, L"Accept calls only from my SIP server"},
        {1350, K_BUTTON, 12, 488, 128, 28, advanced, STYLE_RED, 0, L"Save & connect"},
        {1352, K_BUTTON, 146, 488, 86, 28, advanced, STYLE_SECONDARY, 0, L"Defaults"},
        {1351, K_BUTTON, 238, 488, 90, 28, advanced, STYLE_SECONDARY, 0, L"Back"},
        {1480, K_EDIT, 78, 518, 64, 20, advanced, 0, ES_NUMBER, L""},
        {1481, K_EDIT, 78, 540, 250, 20, advanced, 0, 0, L""},

        {1360, K_EDIT, 50, 290, 240, 30, sign_in, 0, 0, nullptr},
        {1361, K_EDIT, 50, 328, 240, 30, sign_in, 0, ES_PASSWORD, L""},
        {1362, K_CHECK, 50, 366, 240, 22, sign_in, 0, 0, L"Remember me on this computer"},
        {1363, K_BUTTON, 50, 398, 240, 42, sign_in, STYLE_SIGN_IN, 0, L"Sign in"},
        {1364, K_BUTTON, 50, 448, 240, 22, sign_in, STYLE_LINK, 0, L"Advanced settings"},

        {1400, K_BUTTON, 14, 252, 72, 48, VIEW_GROUP_IN_CALL, STYLE_IN_CALL, 0, L"Mute"},
        {1401, K_BUTTON, 94, 252, 72, 48, VIEW_GROUP_IN_CALL, STYLE_IN_CALL, 0, L"Hold"},
        {1402, K_BUTTON, 174, 252, 72, 48, VIEW_GROUP_IN_CALL, STYLE_IN_CALL, 0, L"Keypad"},
        {1403, K_BUTTON, 254, 252, 72, 48, VIEW_GROUP_IN_CALL, STYLE_IN_CALL, 0, L"Transfer"},
        {1404, K_BUTTON, 90, 514, 160, 50, VIEW_GROUP_IN_CALL, STYLE_DARK, 0, L"Hang up"},
    };
    // Appended after the dial keys, so these controls follow the keypad in creation order even
    // where their ids are smaller, such as 1002.
    c.insert(c.end(), pages.begin(), pages.end());
    // In-call keys 1410–1421 in VIEW_GROUP_KEYPAD sit in columns 84 apart from x 50 and rows 42
    // apart from y 328. For example, k = 11 ("#") gives x = 50 + 168 = 218 and y = 328 + 126 =
    // 454.
    for (int k = 0; k < 12; k++)
        c.push_back({1410 + k, K_BUTTON, 50 + 84 * (k % 3), 328 + 42 * (k / 3), 72, 38,
                     VIEW_GROUP_KEYPAD, STYLE_IN_CALL_KEY, 0, keys[k]});
    // The transfer and incoming controls share screen area with the in-call keypad: 1405 and 1406
    // sit at y 328, the keypad's first row.
    std::vector<expected_control> calls = {
        {1405, K_EDIT, 24, 328, 196, 28, VIEW_GROUP_TRANSFER, 0, 0, L""},
        {1406, K_BUTTON, 226, 328, 90, 28, VIEW_GROUP_TRANSFER, STYLE_TRANSFER, 0, L"Transfer"},
        {1407, K_BUTTON, 24, 364, 292, 28, VIEW_GROUP_TRANSFER, STYLE_IN_CALL, 0, nullptr},
        {1450, K_BUTTON, 36, 356, 124, 52, VIEW_GROUP_INCOMING, STYLE_PRIMARY, 0, L"Answer"},
        {1451, K_BUTTON, 180, 356, 124, 52, VIEW_GROUP_INCOMING, STYLE_DARK, 0, L"Decline"},
    };
    // The last run appended, so the returned list ends with Decline (1451).
    c.insert(c.end(), calls.begin(), calls.end());
    return c;
}
