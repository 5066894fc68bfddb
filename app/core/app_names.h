// Names shared across the program: window classes, the single-instance mutex and the
// hand-over tag, the private window messages, timer ids, resource ids, the pages and the
// control ids of the main window.
#pragma once

#include <stdint.h>

inline constexpr wchar_t main_window_class[] = L"NuvPhoneWnd";
inline constexpr wchar_t toast_window_class[] = L"NuvPhoneToast";
inline constexpr wchar_t main_window_title[] = L"Nuv Phone";
inline constexpr wchar_t toast_window_title[] = L"Nuv Phone - incoming call";
inline constexpr wchar_t single_instance_mutex_name[] = L"Local\\NuvPhoneSingleInstance";
// A window property the first instance puts on its main window when its shut-down begins: a
// second start then waits for it to end instead of handing over to it.
inline constexpr wchar_t main_window_closing_mark[] = L"NuvPhoneClosing";
inline constexpr char app_user_agent[] = "Nuv Phone/1.2.0";

// dwData of the hand-over record: "NUVU" read as a big-endian number.
inline constexpr uint64_t HANDOVER_TAG = 0x4E555655u;

// Private messages of the main window (WM_APP is 0x8000).
enum {
    WM_APP_ENGINE_EVENT = 0x8000 + 1,
    WM_APP_TRAY = 0x8000 + 2,
    WM_APP_CRM_COMMAND = 0x8000 + 3,
    WM_APP_CRM_PAIR_REQUEST = 0x8000 + 4
};

// Timers of the main window.
enum {
    TIMER_CALL_CLOCK = 1,
    TIMER_STATUS = 2,
    TIMER_CALL_END = 3,
    TIMER_LONG_PRESS = 4,
    TIMER_MIC_LEVEL = 5,
    TIMER_TEST_TONE = 6,
    TIMER_CRM_RETRY = 7
};

// Resources of the program (resources/nuvphone.rc).
enum {
    IDI_APP = 101,
    IDB_LOGO_SMALL_100 = 211,
    IDB_LOGO_SMALL_125 = 212,
    IDB_LOGO_SMALL_200 = 213,
    IDB_LOGO_LARGE_100 = 221,
    IDB_LOGO_LARGE_125 = 222,
    IDB_LOGO_LARGE_200 = 223
};

// Pages of the main window and the call state.
enum {
    PAGE_DIAL = 0,
    PAGE_HISTORY = 1,
    PAGE_CONTACTS = 2,
    PAGE_SETTINGS = 3,
    PAGE_HELP = 4,
    PAGE_ADVANCED = 5,
    PAGE_SIGN_IN = 6
};
enum { CALL_IDLE = 0, CALL_RINGING = 1, CALL_ACTIVE = 2 };
// The registration as the account line shows it.
enum { REG_OFFLINE = 0, REG_ONLINE = 1, REG_CONNECTING = 2, REG_ERROR = 3 };

// Control ids (a control's id is its command id), in the order the controls are made.
enum {
    // Header.
    ID_TABS = 1040,                // the five tabs 1040-1044: tab id - ID_TABS is the page
    ID_TABS_LAST = 1044,
    ID_TAB_DIAL = 1040,
    ID_TAB_HISTORY = 1041,
    ID_TAB_CONTACTS = 1042,
    ID_TAB_SETTINGS = 1043,
    ID_TAB_HELP = 1044,
    ID_DND_BUTTON = 1050,
    ID_AUTO_ANSWER_BUTTON = 1051,

    // Dial page.
    ID_DIAL_BOX = 1000,
    ID_BACKSPACE = 1001,
    ID_CALL_BUTTON = 1002,
    ID_SUGGESTION_LINK = 1003,
    ID_DIAL_KEYS = 1010,           // the twelve dial keys 1010-1021, "123456789*0#"
    ID_DIAL_KEYS_LAST = 1021,
    ID_VOICEMAIL_BUTTON = 1030,
    ID_PICKUP_BUTTON = 1031,
    ID_REDIAL_BUTTON = 1032,

    // History page.
    ID_HISTORY_LIST = 1100,
    ID_HISTORY_FILTERS = 1101,     // All, Missed, Received, Dialled: 1101-1104
    ID_HISTORY_FILTERS_LAST = 1104,
    ID_FILTER_ALL = 1101,
    ID_FILTER_MISSED = 1102,
    ID_FILTER_RECEIVED = 1103,
    ID_FILTER_DIALLED = 1104,
    ID_CALL_BACK_BUTTON = 1110,
    ID_CLEAR_HISTORY_BUTTON = 1111,

    // Contacts page.
    ID_CONTACT_NAME_EDIT = 1200,
    ID_CONTACT_NUMBER_EDIT = 1201,
    ID_SPEED_KEY_COMBO = 1202,
    ID_CONTACT_ADD_BUTTON = 1203,
    ID_CONTACTS_LIST = 1204,
    ID_CONTACT_CALL_BUTTON = 1205,
    ID_CONTACT_DELETE_BUTTON = 1206,
    ID_CONTACT_SEARCH_EDIT = 1207,
    ID_CONTACT_EDIT_BUTTON = 1208,
    ID_IMPORT_CSV_BUTTON = 1209,

    // Advanced page: the 19 account fields 1300-1318 in the order of the [Account] keys.
    ID_ADVANCED_FIELDS = 1300,
    ID_ADVANCED_FIELDS_LAST = 1318,
    ID_ADV_DISPLAY_NAME = 1300,
    ID_ADV_USERNAME = 1301,
    ID_ADV_AUTH_ID = 1302,
    ID_ADV_PASSWORD = 1303,
    ID_ADV_EXTENSION = 1304,
    ID_ADV_DOMAIN = 1305,
    ID_ADV_PORT = 1306,
    ID_ADV_TRANSPORT = 1307,
    ID_ADV_DTMF = 1308,
    ID_ADV_CODECS = 1309,
    ID_ADV_PROXY = 1310,
    ID_ADV_STUN = 1311,
    ID_ADV_VOICEMAIL_CODE = 1312,
    ID_ADV_PARK_CODE = 1313,
    ID_ADV_PICKUP_CODE = 1314,
    ID_ADV_SRTP = 1315,
    ID_ADV_EXPIRES = 1316,
    ID_ADV_PUBLIC_ADDRESS = 1317,
    ID_ADV_SERVER_ONLY = 1318,
    ID_SAVE_CONNECT_BUTTON = 1350,
    ID_BACK_BUTTON = 1351,
    ID_DEFAULTS_BUTTON = 1352,
    ID_CRM_PORT_EDIT = 1480,
    ID_CRM_ORIGINS_EDIT = 1481,

    // Sign-in page.
    ID_SIGNIN_USERNAME_EDIT = 1360,
    ID_SIGNIN_PASSWORD_EDIT = 1361,
    ID_REMEMBER_CHECKBOX = 1362,
    ID_SIGN_IN_BUTTON = 1363,
    ID_ADVANCED_SETTINGS_LINK = 1364,

    // Settings page.
    ID_SIGN_OUT_BUTTON = 1370,
    ID_ADVANCED_BUTTON = 1371,
    ID_MIC_COMBO = 1372,
    ID_SPEAKER_COMBO = 1373,
    ID_MIC_TEST_BUTTON = 1374,
    ID_TEST_TONE_BUTTON = 1375,
    ID_MIC_PRIVACY_BUTTON = 1376,
    ID_DND_MODE_COMBO = 1377,
    ID_LINKS_CHECKBOX = 1378,
    ID_AUTOSTART_CHECKBOX = 1379,
    ID_CLOSE_TO_TRAY_CHECKBOX = 1380,
    ID_LOG_CHECKBOX = 1381,

    // Help page.
    ID_CALL_SUPPORT_BUTTON = 1390,
    ID_WEBSITE_BUTTON = 1391,
    ID_DATA_FOLDER_BUTTON = 1392,

    // Call screen: the in-call group, the transfer panel, the in-call keypad, the ringing group.
    ID_MUTE_BUTTON = 1400,
    ID_HOLD_BUTTON = 1401,
    ID_KEYPAD_BUTTON = 1402,
    ID_TRANSFER_OPEN_BUTTON = 1403,
    ID_HANG_UP_BUTTON = 1404,
    ID_TRANSFER_EDIT = 1405,
    ID_TRANSFER_BUTTON = 1406,
    ID_PARK_BUTTON = 1407,
    ID_IN_CALL_KEYS = 1410,        // the twelve in-call keys 1410-1421, "123456789*0#"
    ID_IN_CALL_KEYS_LAST = 1421,
    ID_ANSWER_BUTTON = 1450,
    ID_DECLINE_BUTTON = 1451
};

// The tray icon's id within the main window, and its menu's own items.
enum { TRAY_ICON_ID = 1, ID_TRAY_OPEN = 1500, ID_TRAY_EXIT = 1501 };
