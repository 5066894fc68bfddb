// tel: and sip: links: the commands formed from the program's path, who owns each scheme,
// the registration and removal of this program as their handler (per user), and what an
// arriving link does. The decisions are pure; the registry work is user-interface thread.
#pragma once

#include <stdint.h>

enum {
    LINK_PATH_MAX = 259,             // the program's path as GetModuleFileNameW gives it
    LINK_OPEN_COMMAND_UNITS = 292,   // "\"<path>\" --url \"%1\"": at most 291 characters
    LINK_ICON_UNITS = 264,           // "\"<path>\",0": at most 263
    LINK_RUN_COMMAND_UNITS = 276,    // "\"<path>\" --tray": at most 275
    LINK_SEEN_UNITS = 1024,          // a registry text read to decide: longer counts as unreadable
    LINK_TEXT_MAX = 512,             // a longer link is ignored
    LINK_UTF8_BYTES = 600,           // the link as UTF-8 for the parser, NUL included
    LINK_NUMBER_UNITS = 64,          // the number taken from a link: at most 63 characters
    LINK_STATUS_UNITS = 160,         // "Link %ls: finish the current call first."
    LINKS_SCHEME_COUNT = 2
};

// The schemes, in the order they are handled.
inline constexpr const wchar_t* link_schemes[LINKS_SCHEME_COUNT] = {L"tel", L"sip"};
// What this program writes and recognises.
inline constexpr wchar_t link_prog_id[] = L"NuvPhone.URL";
inline constexpr wchar_t link_program_file[] = L"NuvPhone.exe";
inline constexpr wchar_t run_key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t run_value_name[] = L"Nuv Phone";
inline constexpr wchar_t link_prog_id_command_key[] =
    L"Software\\Classes\\NuvPhone.URL\\shell\\open\\command";

// The texts formed from the program's path.
struct link_commands {
    wchar_t open[LINK_OPEN_COMMAND_UNITS];  // "\"<path>\" --url \"%1\""
    wchar_t icon[LINK_ICON_UNITS];          // "\"<path>\",0"
    wchar_t run[LINK_RUN_COMMAND_UNITS];    // "\"<path>\" --tray"
};
// Forms the three texts from `path`. Returns 0, or -1 with all three empty when the path is
// null, empty or longer than 259 characters. Any thread.
int32_t link_commands_form(const wchar_t* path, link_commands* out);
// This program's path (GetModuleFileNameW) into `path` of 260 units. Returns 0, or -1 with
// the empty text when it does not fit. Any thread.
int32_t program_path_get(wchar_t* path);
// link_commands_form for this program's own path. Any thread.
int32_t link_commands_of_program(link_commands* out);

// 1 when `command` is one of this program's: it names the file NuvPhone.exe. The letter case
// of a Windows file name does not matter (the build names the file nuvphone.exe). Any thread.
int32_t link_command_is_ours(const wchar_t* command);

// How a registry value was found.
enum link_value_state {
    LINK_VALUE_ABSENT = 0,      // no key or no value (or an empty text)
    LINK_VALUE_TEXT = 1,        // a text, in the record
    LINK_VALUE_UNREADABLE = 2   // present, but not a text or longer than LINK_SEEN_UNITS - 1
};
// What the registry holds for one scheme.
struct link_scheme_seen {
    int32_t user_state;       // HKCU Software\Classes\<scheme>\shell\open\command, default
    wchar_t user_command[LINK_SEEN_UNITS];
    int32_t machine_state;    // HKLM Software\Classes\<scheme>\shell\open\command, default
    wchar_t machine_command[LINK_SEEN_UNITS];
    int32_t choice_state;     // HKCU ...\UrlAssociations\<scheme>\UserChoice, "ProgId"
    wchar_t choice[LINK_SEEN_UNITS];
};
enum link_scheme_action {
    LINK_SCHEME_KEEP = 0,    // removing: the scheme is not this program's; nothing changes
    LINK_SCHEME_DELETE = 1,  // removing: delete the per-user scheme key
    LINK_SCHEME_WRITE = 2,   // registering: write the scheme's four values
    LINK_SCHEME_OTHERS = 3   // registering: another program owns it; counted as left alone
};
// The decision for one scheme. Registering leaves the scheme to another program when the
// user's command is another program's (a value that cannot be read counts as one), when
// the user chose another ProgID in Windows, or when a machine-wide command is another
// program's (even when the user's choice names this program). Removing deletes only a
// command that is this program's. Any thread.
int32_t link_scheme_decide(const link_scheme_seen* seen, const wchar_t* open_command,
                           int32_t registering);

// Registers (register_on not 0) or removes this program as the per-user handler of tel: and
// sip: links for the program at `path`: the scheme keys as decided, then the ProgID
// NuvPhone.URL, the capabilities and RegisteredApplications (written even when both schemes
// were left alone; removed whole, with nothing of another program's), and [Settings] Links.
// Registry writes are not checked. Returns the number of schemes left to another program
// (0 to 2), always 0 when removing.
int32_t links_register(const wchar_t* path, int32_t register_on);
// links_register for this program's own path.
int32_t url_protocols_register(int32_t register_on);

// The status texts of the links check box.
inline constexpr wchar_t text_links_on[] =
    L"tel: and sip: links now open in Nuv Phone (you still press Call).";
inline constexpr wchar_t text_links_others[] =
    L"Another program handles tel:/sip: links. Choose Nuv Phone in Windows Default apps.";
inline constexpr wchar_t text_links_off[] = L"Nuv Phone no longer opens tel: and sip: links.";
// The message of the links check box once it was set to `checked` and the registration
// returned `left_alone`. Any thread.
const wchar_t* links_checkbox_text(int32_t checked, int32_t left_alone);

enum link_open_action {
    LINK_OPEN_IGNORE = 0,   // no link or too long: the message only, the window stays as it is
    LINK_OPEN_REFUSE = 1,   // not a phone number: window forward, the message
    LINK_OPEN_BUSY = 2,     // a call is going on: window forward, the message names the number
    LINK_OPEN_DIAL = 3,     // window forward, the dial page with the number in the dial box
    LINK_OPEN_SIGN_IN = 4   // no credentials: window forward, the sign-in page
};
struct link_open_result {
    int32_t action;
    wchar_t number[LINK_NUMBER_UNITS];  // LINK_OPEN_BUSY and LINK_OPEN_DIAL: the number
    wchar_t status[LINK_STATUS_UNITS];  // the status line's message
    int32_t status_ms;
};
// What a link that reached the program does (null: no link), given the call state (CALL_*)
// and whether an account can sign in. The number is never dialled. Any thread.
void link_open_decide(const wchar_t* link, int32_t call_state, int32_t have_credentials,
                      link_open_result* out);
