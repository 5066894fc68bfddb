// tel: and sip: links: the program's commands, the ownership rules, the per-user
// registration and the decision on an arriving link.
#include "app/core/links.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "app/core/app_names.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "app/core/text_utf.h"
#include "numbers/phone_number.h"

enum {
    KEY_PATH_UNITS = 128  // the longest key formed here is the UserChoice key of a scheme
};

inline constexpr wchar_t prog_id_key[] = L"Software\\Classes\\NuvPhone.URL";
inline constexpr wchar_t capabilities_key[] = L"Software\\Halvoro\\Nuv Phone\\Capabilities";
inline constexpr wchar_t url_associations_key[] =
    L"Software\\Halvoro\\Nuv Phone\\Capabilities\\URLAssociations";
inline constexpr wchar_t registered_applications_key[] = L"Software\\RegisteredApplications";
inline constexpr wchar_t application_name[] = L"Nuv Phone";

inline constexpr wchar_t text_not_a_number[] = L"Ignored a link that isn't a phone number.";
inline constexpr wchar_t text_check_number[] = L"Check the number, then press Call.";
inline constexpr wchar_t text_sign_in_for_link[] = L"Sign in, then click the link again.";

// All three texts are cleared first, so a refused path leaves them empty. The length limit keeps
// each text inside its buffer: for the icon, 259 characters plus two quotes and ",0" make 263,
// leaving one unit for the NUL. The doubled %% leaves a literal %1, which the shell replaces with
// the link.
int32_t link_commands_form(const wchar_t* path, link_commands* out)
{
    memset(out, 0, sizeof *out);
    size_t length = path ? wcslen(path) : 0;
    if (length == 0 || length > LINK_PATH_MAX)
        return -1;
    _snwprintf(out->open, LINK_OPEN_COMMAND_UNITS, L"\"%ls\" --url \"%%1\"", path);
    _snwprintf(out->icon, LINK_ICON_UNITS, L"\"%ls\",0", path);
    _snwprintf(out->run, LINK_RUN_COMMAND_UNITS, L"\"%ls\" --tray", path);
    return 0;
}

int32_t program_path_get(wchar_t* path)
{
    // A cut path would name another file.
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    // Zero means the call failed; a length of MAX_PATH means the path was cut to fit.
    if (length == 0 || length >= MAX_PATH) {
        path[0] = 0;
        return -1;
    }
    return 0;
}

int32_t link_commands_of_program(link_commands* out)
{
    wchar_t path[MAX_PATH];
    // Its answer is not needed: a path it empties makes link_commands_form return -1.
    program_path_get(path);
    return link_commands_form(path, out);
}

int32_t link_command_is_ours(const wchar_t* command)
{
    if (!command)
        return 0;
    // This is a case-insensitive search for link_program_file at every position. It matches the
    // name anywhere in the text, so a folder name or an argument matches as well as the program
    // itself. A null command is not ours.
    size_t name = wcslen(link_program_file);
    for (const wchar_t* at = command; wcslen(at) >= name; at++)
        if (_wcsnicmp(at, link_program_file, name) == 0)
            return 1;
    return 0;
}

int32_t link_scheme_decide(const link_scheme_seen* seen, const wchar_t* open_command,
                           int32_t registering)
{
    int32_t user_ours = seen->user_state == LINK_VALUE_TEXT
                        && link_command_is_ours(seen->user_command);
    // Removing looks only at the user's own command: any other state, even an unreadable one, is
    // kept.
    if (!registering)
        return user_ours ? LINK_SCHEME_DELETE : LINK_SCHEME_KEEP;

    // A value that cannot be read may be another program's: it is never replaced.
    if (seen->user_state == LINK_VALUE_UNREADABLE)
        return LINK_SCHEME_OTHERS;
    // A user command that is not ours still passes when it equals open_command, letter case aside.
    // An absent one passes too.
    if (seen->user_state == LINK_VALUE_TEXT && !user_ours
        && _wcsicmp(seen->user_command, open_command) != 0)
        return LINK_SCHEME_OTHERS;
    // The user's choice and the machine-wide command may each be absent, but when present they
    // must name link_prog_id and this program's file. Example: user command and choice absent,
    // machine command another program's gives LINK_SCHEME_OTHERS.
    if (seen->choice_state == LINK_VALUE_UNREADABLE
        || (seen->choice_state == LINK_VALUE_TEXT && _wcsicmp(seen->choice, link_prog_id) != 0))
        return LINK_SCHEME_OTHERS;
    if (seen->machine_state == LINK_VALUE_UNREADABLE
        || (seen->machine_state == LINK_VALUE_TEXT
            && !link_command_is_ours(seen->machine_command)))
        return LINK_SCHEME_OTHERS;
    return LINK_SCHEME_WRITE;
}

// Reads a text value (REG_SZ, or REG_EXPAND_SZ when `expand_too`) of root\subkey into out
// (LINK_SEEN_UNITS). Returns a link_value_state; an empty text is absent.
static int32_t seen_read(HKEY root, const wchar_t* subkey, const wchar_t* name,
                         int32_t expand_too, wchar_t* out)
{
    // Cleared first, so every answer other than LINK_VALUE_TEXT leaves an empty text.
    memset(out, 0, LINK_SEEN_UNITS * sizeof(wchar_t));
    HKEY key;
    if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return LINK_VALUE_ABSENT;
    DWORD type = 0;
    // One unit short of the buffer, so that the text always ends in a NUL.
    DWORD bytes = (LINK_SEEN_UNITS - 1) * sizeof(wchar_t);
    // A value longer than the space given fails with ERROR_MORE_DATA and so counts as unreadable.
    LONG rc = RegQueryValueExW(key, name, NULL, &type, (BYTE*)out, &bytes);
    RegCloseKey(key);
    if (rc == ERROR_FILE_NOT_FOUND)
        return LINK_VALUE_ABSENT;
    int32_t text = type == REG_SZ || (expand_too && type == REG_EXPAND_SZ);
    if (rc != ERROR_SUCCESS || !text) {
        out[0] = 0;
        return LINK_VALUE_UNREADABLE;
    }
    // A registry text need not end in a NUL. bytes counts what was stored, at most 1023 units, so
    // the index stays inside the buffer.
    out[bytes / sizeof(wchar_t)] = 0;
    return out[0] ? LINK_VALUE_TEXT : LINK_VALUE_ABSENT;
}

// Forms `format` with one text into a key path of KEY_PATH_UNITS.
static void key_form(wchar_t* out, const wchar_t* format, const wchar_t* text)
{
    _snwprintf(out, KEY_PATH_UNITS, format, text);
    // _snwprintf leaves no NUL when the text fills the buffer; this line ends it, cutting an
    // overlong key.
    out[KEY_PATH_UNITS - 1] = 0;
}

static void scheme_seen_read(const wchar_t* scheme, link_scheme_seen* seen)
{
    wchar_t key[KEY_PATH_UNITS];
    key_form(key, L"Software\\Classes\\%ls\\shell\\open\\command", scheme);
    // The same command key is read under both roots, accepting REG_EXPAND_SZ; the ProgId is taken
    // only as REG_SZ.
    seen->user_state = seen_read(HKEY_CURRENT_USER, key, NULL, 1, seen->user_command);
    seen->machine_state = seen_read(HKEY_LOCAL_MACHINE, key, NULL, 1, seen->machine_command);
    key_form(key,
             L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\%ls\\UserChoice",
             scheme);
    seen->choice_state = seen_read(HKEY_CURRENT_USER, key, L"ProgId", 0, seen->choice);
}

// The default value, the icon and the open command under Software\Classes\<name>, and for
// a scheme its empty "URL Protocol".
static void class_write(const wchar_t* name, const wchar_t* description, int32_t scheme,
                        const link_commands* commands)
{
    wchar_t key[KEY_PATH_UNITS];
    key_form(key, L"Software\\Classes\\%ls", name);
    reg_write_string(key, NULL, description);
    wchar_t sub[KEY_PATH_UNITS];
    key_form(sub, L"%ls\\DefaultIcon", key);
    reg_write_string(sub, NULL, commands->icon);
    key_form(sub, L"%ls\\shell\\open\\command", key);
    reg_write_string(sub, NULL, commands->open);
    // The empty "URL Protocol" value is what marks the key as a URL scheme to Windows. The ProgID
    // gets none.
    if (scheme)
        reg_write_string(key, L"URL Protocol", L"");
}

static void scheme_delete(const wchar_t* scheme)
{
    wchar_t key[KEY_PATH_UNITS];
    key_form(key, L"Software\\Classes\\%ls", scheme);
    // Deletes the whole per-user scheme key with its subkeys. It runs only on LINK_SCHEME_DELETE.
    RegDeleteTreeW(HKEY_CURRENT_USER, key);
}

static void value_delete(const wchar_t* subkey, const wchar_t* name)
{
    HKEY key;
    // No key means no value to delete.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(key, name);
    RegCloseKey(key);
}

int32_t links_register(const wchar_t* path, int32_t register_on)
{
    link_commands commands;
    // Its answer is checked through commands.open, which stays empty on failure.
    link_commands_form(path, &commands);
    // Nothing is written for a program whose path does not fit its command.
    if (register_on && !commands.open[0])
        return LINKS_SCHEME_COUNT;
    int32_t left_alone = 0;
    // Static, so its three 1024-unit texts are not on the stack. Each scheme's read overwrites it.
    static link_scheme_seen seen;
    for (const wchar_t* scheme : link_schemes) {
        scheme_seen_read(scheme, &seen);
        // LINK_SCHEME_KEEP changes nothing and falls to the default.
        switch (link_scheme_decide(&seen, commands.open, register_on)) {
        case LINK_SCHEME_DELETE:
            scheme_delete(scheme);
            break;
        case LINK_SCHEME_WRITE: {
            wchar_t description[KEY_PATH_UNITS];
            key_form(description, L"URL:%ls link", scheme);
            class_write(scheme, description, 1, &commands);
            break;
        }
        case LINK_SCHEME_OTHERS:
            left_alone++;
            break;
        default:
            break;
        }
    }
    // The ProgID, the capabilities and their URL associations are written whatever the schemes'
    // decisions were.
    if (register_on) {
        class_write(link_prog_id, L"Nuv Phone link", 0, &commands);
        reg_write_string(capabilities_key, L"ApplicationName", application_name);
        reg_write_string(capabilities_key, L"ApplicationDescription", L"Halvoro softphone");
        for (const wchar_t* scheme : link_schemes)
            reg_write_string(url_associations_key, scheme, link_prog_id);
        reg_write_string(registered_applications_key, application_name, capabilities_key);
    } else {
        // Removal takes the ProgID and capabilities keys whole, but only this program's one value
        // under RegisteredApplications.
        RegDeleteTreeW(HKEY_CURRENT_USER, prog_id_key);
        RegDeleteTreeW(HKEY_CURRENT_USER, capabilities_key);
        value_delete(registered_applications_key, application_name);
    }
    // Records the setting even when both schemes were left alone.
    ini_write_int(L"Settings", L"Links", register_on);
    // Only LINK_SCHEME_OTHERS counts, and link_scheme_decide gives it only while registering, so
    // removal returns 0.
    return left_alone;
}

int32_t url_protocols_register(int32_t register_on)
{
    wchar_t path[MAX_PATH];
    program_path_get(path);
    return links_register(path, register_on);
}

const wchar_t* links_checkbox_text(int32_t checked, int32_t left_alone)
{
    if (!checked)
        return text_links_off;
    // A registration that left any scheme alone reports the other program rather than success.
    return left_alone ? text_links_others : text_links_on;
}

void link_open_decide(const wchar_t* link, int32_t call_state, int32_t have_credentials,
                      link_open_result* out)
{
    // Defaults: the not-a-number text with STATUS_MS, which LINK_OPEN_IGNORE and LINK_OPEN_REFUSE
    // both keep.
    memset(out, 0, sizeof *out);
    out->status_ms = STATUS_MS;
    text_copy(text_not_a_number, -1, out->status, LINK_STATUS_UNITS);
    // The length is checked before conversion. A link longer than LINK_TEXT_MAX units is ignored,
    // not refused.
    if (!link || !link[0] || wcslen(link) > LINK_TEXT_MAX) {
        out->action = LINK_OPEN_IGNORE;
        return;
    }
    char utf8[LINK_UTF8_BYTES];
    char number[PHONE_NUMBER_SIZE];
    // A cut text is longer than any link the parser takes: refused all the same.
    if (text_to_utf8(link, utf8, LINK_UTF8_BYTES) != TEXT_WHOLE
        || phone_link_parse(utf8, number, PHONE_NUMBER_SIZE) < 0) {
        out->action = LINK_OPEN_REFUSE;
        return;
    }
    text_from_utf8(number, -1, out->number, LINK_NUMBER_UNITS);
    // A call in progress outranks credentials: a link that arrives during a call is busy even with
    // no account.
    if (call_state != CALL_IDLE) {
        out->action = LINK_OPEN_BUSY;
        _snwprintf(out->status, LINK_STATUS_UNITS, L"Link %ls: finish the current call first.",
                   out->number);
        // Ends the text should the number make it fill the buffer.
        out->status[LINK_STATUS_UNITS - 1] = 0;
    } else if (have_credentials) {
        out->action = LINK_OPEN_DIAL;
        text_copy(text_check_number, -1, out->status, LINK_STATUS_UNITS);
        // Dialling keeps the message up for STATUS_MS_CHECK_NUMBER instead of STATUS_MS.
        out->status_ms = STATUS_MS_CHECK_NUMBER;
    } else {
        out->action = LINK_OPEN_SIGN_IN;
        text_copy(text_sign_in_for_link, -1, out->status, LINK_STATUS_UNITS);
    }
}
