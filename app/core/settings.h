// The settings file nuvphone.ini in the data folder (sections Account, Settings and CRM),
// read and written through the Windows profile functions; its migration, the cleaning of
// typed fields, and the two user-registry text helpers. All of it: user-interface thread.
#pragma once

#include <stdint.h>

// Built-in provider values; the only place that names the provider's hosts.
inline constexpr wchar_t default_sip_domain[] = L"sip.halvoro.example";
inline constexpr wchar_t default_crm_origins[] =
    L"https://portal.halvoro.example,https://staging.halvoro.example,http://127.0.0.1:3000";
// The provider's support line and web site, as the Help page shows and uses them.
inline constexpr wchar_t support_number[] = L"+27 21 555 0199";
inline constexpr wchar_t website_url[] = L"https://www.halvoro.example";

enum {
    APP_PATH_UNITS = 260,          // data folder, ini path and data file paths, NUL included
    SETTINGS_CONFIG_VERSION = 3,   // [Settings] ConfigVersion of the current layout
    SETTINGS_INT_TEXT = 32,        // buffer of an integer written as "%d"

    // Defaults of the keys whose default is neither empty nor 0.
    ACCOUNT_PORT_DEFAULT = 5060,
    ACCOUNT_EXPIRES_DEFAULT = 300,
    ACCOUNT_PUBLIC_ADDRESS_DEFAULT = 1,
    ACCOUNT_SERVER_ONLY_DEFAULT = 1,
    ACCOUNT_REMEMBER_DEFAULT = 1,
    SETTINGS_CLOSE_TO_TRAY_DEFAULT = 1,
    SETTINGS_LAST_NUMBER_MAX = 63,
    CRM_PORT_DEFAULT = 47017
};
inline constexpr wchar_t account_park_code_default[] = L"*70";
inline constexpr wchar_t account_pickup_code_default[] = L"*40";
inline constexpr wchar_t crm_port_default_text[] = L"47017";

// Sets the data folder (cut to 259 characters) and forms ini_path as "<folder>\nuvphone.ini"
// (cut to 259). Returns 0, or -1 when the folder or the path had to be cut (the cut values
// are in place all the same). Writes nothing to disk.
int32_t data_dir_set(const wchar_t* folder);
// The data folder and the settings file's full path; empty until data_dir_set.
const wchar_t* data_dir(void);
const wchar_t* ini_path(void);
// Forms "<data folder>\<name>" into out (units, NUL included). Returns 0, or -1 with out
// emptied when the path does not fit: a file path is never cut.
int32_t data_file_path(const wchar_t* name, wchar_t* out, int32_t units);

// Makes nuvphone.ini a UTF-16LE file with its byte-order mark, so that the profile
// functions store every character rather than only those of the ANSI code page: an absent
// or empty file gets the mark alone; a file without it (ANSI, or UTF-8 or UTF-16BE with
// their marks) is rewritten as UTF-16LE with every line as the profile functions read it.
// The old file is replaced only by a complete new one. Returns 0 when the file is UTF-16LE
// afterwards, -1 when it could not be made so (then it is left as it was). Every writer
// below calls it first, and the start-up through settings_migrate.
int32_t settings_file_prepare(void);

// Reads a text value; `fallback` applies only when the key or the file is absent (a key
// present with an empty value reads as empty). At most capacity - 1 characters. Returns the
// length read.
int32_t ini_read_text(const wchar_t* section, const wchar_t* key, const wchar_t* fallback,
                      wchar_t* out, int32_t capacity);
// Reads an integer value: `fallback` when absent, else the value's leading decimal number
// (0 when it does not start with one). A flag is on when this is not 0.
int32_t ini_read_int(const wchar_t* section, const wchar_t* key, int32_t fallback);
// Writes a text value as it stands (the empty text clears the value; keys are never
// deleted). The result of the write is not looked at.
void ini_write_text(const wchar_t* section, const wchar_t* key, const wchar_t* value);
// Writes `value` as signed decimal text ("%d"). The result of the write is not looked at.
void ini_write_int(const wchar_t* section, const wchar_t* key, int32_t value);

// [Settings] MissedSeen: when the History page was last opened, in seconds since 1970.
// Written as the full 64-bit number ("%lld"). Read as 64 bits; a negative value that fits
// 32 bits is the low half an older version wrote after 2038 and reads as that time (plus
// 2^32), so a value written either way reads the same. Absent or not a number: 0.
int64_t missed_seen_read(void);
void missed_seen_write(int64_t seconds);
// The reading rule of missed_seen_read on a stored text (its leading decimal number, 0 when
// there is none). Any thread.
int64_t missed_seen_parse(const wchar_t* text);

// Removes white space (as the platform classifies it) from the end and then the start of
// `text`, in place. Any thread.
void trim_spaces(wchar_t* text);
// Cleans a typed field before it is stored: trim_spaces, then every '|' and every
// character below U+0020 becomes a space. Never used on the password. Any thread.
void field_clean(wchar_t* text);
// field_clean for the Domain field: an empty result becomes default_sip_domain (cut to
// capacity - 1). Any thread.
void domain_field_clean(wchar_t* text, int32_t capacity);
// The Domain step of the migration: trim, drop a leading "sips:" or "sip:" (exact case),
// cut at the first ';', '/' or space; an empty result becomes default_sip_domain. Any thread.
void domain_migrate_text(wchar_t* text, int32_t capacity);

// Brings the file up to date at start-up: whatever its version it becomes UTF-16LE
// (settings_file_prepare); below ConfigVersion 3 also Domain made bare and never empty,
// Remember "1" when absent or negative, a plain Password and CRM Token converted to the
// protected form (left plain when protection fails), then ConfigVersion "3". A file at
// version 3 or above is not touched. Returns 1 when it migrated, 0 when nothing was due.
int32_t settings_migrate(void);

// Reads the REG_SZ value `value_name` (null: the key's default value) of HKEY_CURRENT_USER
// \`subkey` into buffer. Returns 1 with the text (always terminated), or 0 with the buffer
// emptied: missing key or value, another type (also REG_EXPAND_SZ), or a value longer than
// the buffer.
int32_t reg_read_string(const wchar_t* subkey, const wchar_t* value_name, wchar_t* buffer,
                        int32_t capacity);
// Creates or opens HKEY_CURRENT_USER\`subkey` and sets `value_name` (null: default value)
// to `text` as REG_SZ. Returns the creation error when the key cannot be created or opened,
// otherwise 0; a failure to set the value is not reported.
int32_t reg_write_string(const wchar_t* subkey, const wchar_t* value_name, const wchar_t* text);
