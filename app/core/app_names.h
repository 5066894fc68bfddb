// Names shared across the program: window classes, the single-instance mutex and the
// hand-over tag, the private window messages, timer ids, resource ids and the few control
// ids that the start-up and the keyboard rules address.
#pragma once

#include <stdint.h>

inline constexpr wchar_t main_window_class[] = L"NuvPhoneWnd";
inline constexpr wchar_t toast_window_class[] = L"NuvPhoneToast";
inline constexpr wchar_t main_window_title[] = L"Nuv Phone";
inline constexpr wchar_t toast_window_title[] = L"Nuv Phone - incoming call";
inline constexpr wchar_t single_instance_mutex_name[] = L"Local\\NuvPhoneSingleInstance";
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
    TIMER_TEST_TONE = 6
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
enum { REG_OFFLINE = 0, REG_ONLINE = 1, REG_CONNECTING = 2, REG_ERROR = 3 };

// Control ids (a control's id is its command id).
enum {
    ID_DIAL_BOX = 1000,
    ID_BACKSPACE = 1001,
    ID_SUGGESTION_LINK = 1003,
    ID_DIAL_KEYS = 1010,          // twelve: "123456789*0#"
    ID_TABS = 1040,               // five: Dial, History, Contacts, Settings, Help
    ID_DND_TOGGLE = 1050,
    ID_AUTO_ANSWER_TOGGLE = 1051,
    ID_HISTORY_FILTERS = 1101,    // four: All, Missed, Received, Dialled
    ID_CONTACT_NAME_EDIT = 1200,
    ID_CONTACT_NUMBER_EDIT = 1201,
    ID_MUTE = 1400,
    ID_HOLD = 1401,
    ID_KEYPAD = 1402,
    ID_TRANSFER = 1403,
    ID_TRANSFER_EDIT = 1405,
    ID_PARK_BUTTON = 1407,
    ID_IN_CALL_KEYS = 1410,       // twelve: "123456789*0#"
    ID_DECLINE = 1451
};

// The tray icon's id within the main window.
enum { TRAY_ICON_ID = 1 };
