// The settings file and its migration, typed-field cleaning and the user-registry helpers.
// There is no settings object: every reader goes to the file, every change is written at once.
#include "app/core/settings.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <wctype.h>

#include "app/core/data_folder.h"
#include "app/core/secrets.h"
#include "app/core/text_file.h"
#include "app/core/text_utf.h"

// A file above this size is refused by settings_file_prepare, which then returns -1 and leaves it
// in its old encoding.
enum { SETTINGS_FILE_MAX = 1 << 20 };   // a larger settings file is no file of this program

// Both paths are set only by data_dir_set and stay empty until then; an empty ini_path makes
// settings_file_prepare refuse to run.
static struct {
    wchar_t data_dir[APP_PATH_UNITS];
    wchar_t ini_path[APP_PATH_UNITS];
} settings;

// Exact-case prefix test; the empty prefix matches any text.
static int32_t starts_with(const wchar_t* text, const wchar_t* prefix)
{
    size_t n = wcslen(prefix);
    return wcsncmp(text, prefix, n) == 0;
}

int32_t data_dir_set(const wchar_t* folder)
{
    int32_t result = 0;
    if (text_copy(folder, -1, settings.data_dir, APP_PATH_UNITS) != TEXT_WHOLE)
        result = -1;
    // ini_path is formed from the folder as stored, so a folder already cut gives a path in that
    // cut folder.
    int n = _snwprintf(settings.ini_path, APP_PATH_UNITS, L"%ls\\nuvphone.ini", settings.data_dir);
    if (n < 0 || n >= APP_PATH_UNITS) {
        // _snwprintf leaves the buffer unterminated when the text fills or overflows it, so the
        // last unit is set here.
        settings.ini_path[APP_PATH_UNITS - 1] = 0;
        result = -1;
    }
    return result;
}

const wchar_t* data_dir(void)
{
    return settings.data_dir;
}

const wchar_t* ini_path(void)
{
    return settings.ini_path;
}

int32_t data_file_path(const wchar_t* name, wchar_t* out, int32_t units)
{
    if (!out || units < 1)
        return -1;
    // Before data_dir_set there is no folder to join, so no relative path is ever returned.
    if (!settings.data_dir[0]) {
        out[0] = 0;
        return -1;
    }
    return data_folder_path(settings.data_dir, name, out, units);
}

// The text of a settings file as the profile functions read it: UTF-8 or UTF-16BE after
// their marks, otherwise the ANSI code page. Returns the units written to out (room for
// len units), or -1.
static int32_t settings_text_decode(const unsigned char* bytes, int32_t len, wchar_t* out)
{
    // UTF-16BE: each pair of bytes after the mark is swapped into one unit, e.g. 00 41 gives 'A';
    // an odd last byte is dropped.
    if (len >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        int32_t units = (len - 2) / 2;
        for (int32_t i = 0; i < units; i++)
            out[i] = (wchar_t)((bytes[2 + 2 * i] << 8) | bytes[3 + 2 * i]);
        return units;
    }
    UINT code_page = CP_ACP;
    if (len >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        code_page = CP_UTF8;
        bytes += 3;
        len -= 3;
    }
    if (len == 0)
        return 0;
    // The output room equals the input byte count, which is enough because no byte here gives more
    // than one unit; a UTF-8 file holding only its mark returns 0 above and so becomes the mark
    // alone.
    int units = MultiByteToWideChar(code_page, 0, (const char*)bytes, len, out, len);
    return units > 0 ? units : -1;
}

int32_t settings_file_prepare(void)
{
    if (!settings.ini_path[0])
        return -1;
    unsigned char* bytes = NULL;
    DWORD len = 0;
    HANDLE file = CreateFileW(settings.ini_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size;
        // An empty file skips the read with bytes null and len 0, and later becomes a file holding
        // only the UTF-16LE mark.
        BOOL ok = GetFileSizeEx(file, &size) && size.QuadPart <= SETTINGS_FILE_MAX;
        if (ok && size.QuadPart > 0) {
            bytes = (unsigned char*)malloc((size_t)size.QuadPart);
            ok = bytes && ReadFile(file, bytes, (DWORD)size.QuadPart, &len, NULL)
                 && len == (DWORD)size.QuadPart;
        }
        CloseHandle(file);
        if (!ok) {
            free(bytes);
            return -1;
        }
        // Already UTF-16LE: nothing is rewritten, so each later writer's call costs only this
        // read.
        if (len >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
            free(bytes);
            return 0;
        }
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return -1;
    }

    // Each byte gives at most one UTF-16 unit in every encoding above.
    wchar_t* text = (wchar_t*)malloc((len + 1) * sizeof(wchar_t));
    // units stays -1 when the buffer could not be had, which skips the rewrite below.
    int32_t units = text ? settings_text_decode(bytes, (int32_t)len, text) : -1;
    free(bytes);
    int32_t result = -1;
    text_file_writer writer;
    // The new text goes to a temporary file beside the settings file, and commit swaps it in only
    // when every byte was written.
    if (units >= 0 && text_file_begin_bytes(&writer, settings.ini_path) == 0) {
        static const unsigned char bom[2] = {0xFF, 0xFE};
        text_file_write_bytes(&writer, bom, sizeof bom);
        text_file_write_bytes(&writer, text, units * (int32_t)sizeof(wchar_t));
        result = text_file_commit(&writer) == 0 ? 0 : -1;
    }
    free(text);
    return result;
}

int32_t ini_read_text(const wchar_t* section, const wchar_t* key, const wchar_t* fallback,
                      wchar_t* out, int32_t capacity)
{
    // out is not touched in this case, so the caller's buffer keeps whatever it held.
    if (!out || capacity < 1)
        return 0;
    return (int32_t)GetPrivateProfileStringW(section, key, fallback ? fallback : L"", out,
                                             (DWORD)capacity, settings.ini_path);
}

int32_t ini_read_int(const wchar_t* section, const wchar_t* key, int32_t fallback)
{
    return (int32_t)GetPrivateProfileIntW(section, key, fallback, settings.ini_path);
}

void ini_write_text(const wchar_t* section, const wchar_t* key, const wchar_t* value)
{
    // The write goes ahead even when preparation fails, and then lands in the file's old encoding.
    settings_file_prepare();
    WritePrivateProfileStringW(section, key, value ? value : L"", settings.ini_path);
}

void ini_write_int(const wchar_t* section, const wchar_t* key, int32_t value)
{
    // 32 units hold any int32 in decimal, at most 11 characters ("-2147483648").
    wchar_t text[SETTINGS_INT_TEXT];
    _snwprintf(text, SETTINGS_INT_TEXT, L"%d", (int)value);
    text[SETTINGS_INT_TEXT - 1] = 0;
    ini_write_text(section, key, text);
}

// Holds any "%lld" value, at most 20 characters, and its NUL.
enum { MISSED_SEEN_UNITS = 32 };

int64_t missed_seen_parse(const wchar_t* text)
{
    if (!text)
        return 0;
    // wcstoll saturates a number too long for 64 bits, which only an edited file holds.
    long long value = wcstoll(text, NULL, 10);
    // E.g. "-1" reads as 4294967295 and "-2147483648" as 2147483648, while "-3000000000" lies
    // below the 32-bit range and stays negative.
    if (value < 0 && value >= INT32_MIN)
        value += 0x100000000LL;
    return (int64_t)value;
}

int64_t missed_seen_read(void)
{
    wchar_t text[MISSED_SEEN_UNITS];
    ini_read_text(L"Settings", L"MissedSeen", L"0", text, MISSED_SEEN_UNITS);
    return missed_seen_parse(text);
}

void missed_seen_write(int64_t seconds)
{
    wchar_t text[MISSED_SEEN_UNITS];
    _snwprintf(text, MISSED_SEEN_UNITS, L"%lld", (long long)seconds);
    text[MISSED_SEEN_UNITS - 1] = 0;
    ini_write_text(L"Settings", L"MissedSeen", text);
}

void trim_spaces(wchar_t* text)
{
    if (!text)
        return;
    size_t n = wcslen(text);
    // The end is trimmed first, so the scan from the start stops at n even on a text made only of
    // spaces.
    while (n > 0 && iswspace(text[n - 1]))
        n--;
    text[n] = 0;
    size_t start = 0;
    while (start < n && iswspace(text[start]))
        start++;
    if (start > 0)
        memmove(text, text + start, (n - start + 1) * sizeof(wchar_t));
}

void field_clean(wchar_t* text)
{
    if (!text)
        return;
    trim_spaces(text);
    text_field_clean(text);
}

void domain_field_clean(wchar_t* text, int32_t capacity)
{
    if (!text || capacity < 1)
        return;
    field_clean(text);
    // The default is cut to the capacity by text_copy.
    if (!text[0])
        text_copy(default_sip_domain, -1, text, capacity);
}

void domain_migrate_text(wchar_t* text, int32_t capacity)
{
    if (!text || capacity < 1)
        return;
    trim_spaces(text);
    size_t skip = 0;
    if (starts_with(text, L"sips:"))
        skip = 5;
    else if (starts_with(text, L"sip:"))
        skip = 4;
    if (skip)
        memmove(text, text + skip, (wcslen(text) - skip + 1) * sizeof(wchar_t));
    // The cut comes after the scheme is removed, e.g. " sip:host;x" gives "host" and "sips:host/y"
    // gives "host".
    text[wcscspn(text, L";/ ")] = 0;
    if (!text[0])
        text_copy(default_sip_domain, -1, text, capacity);
}

// A plain secret from before the protected form is converted; one that cannot be protected
// stays as it is, since it may be the user's only copy.
static void migrate_plain_secret(const wchar_t* section, const wchar_t* key,
                                 const wchar_t* description)
{
    wchar_t probe[8];
    // Eight units read at most seven characters, enough to test the six-character prefix without
    // reading the whole secret.
    ini_read_text(section, key, L"", probe, 8);
    if (probe[0] && !starts_with(probe, L"dpapi:"))
        secret_convert_plain(section, key, description);
    // probe may hold the start of a plain secret, so it is wiped before the stack space is reused.
    SecureZeroMemory(probe, sizeof probe);
}

int32_t settings_migrate(void)
{
    // Preparation runs whatever the version, so every file becomes UTF-16LE even when nothing else
    // is due.
    settings_file_prepare();
    if (ini_read_int(L"Settings", L"ConfigVersion", 0) >= SETTINGS_CONFIG_VERSION)
        return 0;

    wchar_t domain[256];
    ini_read_text(L"Account", L"Domain", L"", domain, 256);
    domain_migrate_text(domain, 256);
    ini_write_text(L"Account", L"Domain", domain);

    // The fallback -1 tells an absent key apart from a stored 0, which keeps the user's "off".
    if (ini_read_int(L"Account", L"Remember", -1) < 0)
        ini_write_text(L"Account", L"Remember", L"1");

    migrate_plain_secret(L"Account", L"Password", secret_description_password);
    migrate_plain_secret(L"CRM", L"Token", secret_description_token);

    // The version is written last, so a start that stops before this line runs the whole migration
    // again next time.
    ini_write_int(L"Settings", L"ConfigVersion", SETTINGS_CONFIG_VERSION);
    return 1;
}

int32_t reg_read_string(const wchar_t* subkey, const wchar_t* value_name, wchar_t* buffer,
                        int32_t capacity)
{
    if (!buffer || capacity < 1)
        return 0;
    // Zeroed first: REG_SZ data need not carry its own terminator.
    memset(buffer, 0, (size_t)capacity * sizeof(wchar_t));
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0;
    // The size is given in bytes; a value larger than the buffer fails the query with an error and
    // reads as 0.
    DWORD bytes = (DWORD)capacity * sizeof(wchar_t);
    LONG rc = RegQueryValueExW(key, value_name, NULL, &type, (BYTE*)buffer, &bytes);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) {
        buffer[0] = 0;
        return 0;
    }
    // Data of exactly capacity units with no NUL loses its last character here, e.g. capacity 4
    // and "abcd" read as "abc".
    buffer[capacity - 1] = 0;
    return 1;
}

int32_t reg_write_string(const wchar_t* subkey, const wchar_t* value_name, const wchar_t* text)
{
    HKEY key;
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, subkey, 0, NULL, REG_OPTION_NON_VOLATILE,
                              KEY_WRITE, NULL, &key, NULL);
    if (rc != ERROR_SUCCESS)
        return (int32_t)rc;
    const wchar_t* value = text ? text : L"";
    RegSetValueExW(key, value_name, 0, REG_SZ, (const BYTE*)value,
                   (DWORD)((wcslen(value) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return 0;
}
