// The "dpapi:" form of the SIP password and the CRM token: CryptProtectData without entropy
// or prompt, the blob as lower-case hex. A value that cannot be recovered reads as absent.
#include "app/core/secrets.h"

#include <windows.h>
#include <wincrypt.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "app/core/settings.h"
#include "app/core/text_utf.h"

static const wchar_t dpapi_prefix[] = L"dpapi:";
static const int32_t DPAPI_PREFIX_LEN = 6;

static int32_t is_protected_form(const wchar_t* value)
{
    // Only the first six units are compared, so anything after "dpapi:" does not matter here.
    return wcsncmp(value, dpapi_prefix, DPAPI_PREFIX_LEN) == 0;
}

static int32_t hex_value(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

int32_t secret_hex_encode(const unsigned char* bytes, int32_t count, wchar_t* out,
                          int32_t units)
{
    static const wchar_t digits[] = L"0123456789abcdef";
    if (!out || units < 1)
        return -1;
    // The need is the prefix, two digits a byte and the NUL: 3 bytes need 13 units. It is counted
    // in 64 bits so a large count cannot wrap.
    if (count < 0 || (int64_t)DPAPI_PREFIX_LEN + 2 * (int64_t)count + 1 > units) {
        out[0] = 0;
        return -1;
    }
    memcpy(out, dpapi_prefix, DPAPI_PREFIX_LEN * sizeof(wchar_t));
    int32_t n = DPAPI_PREFIX_LEN;
    for (int32_t i = 0; i < count; i++) {
        out[n++] = digits[bytes[i] >> 4];
        out[n++] = digits[bytes[i] & 0x0F];
    }
    out[n] = 0;
    // Returns the units written without the NUL, such as 12 for 3 bytes.
    return n;
}

int32_t secret_hex_decode(const wchar_t* value, unsigned char* out, int32_t out_size)
{
    if (!value || !out || !is_protected_form(value))
        return -1;
    const wchar_t* hex = value + DPAPI_PREFIX_LEN;
    // An odd trailing digit is not read. "dpapi:abc" decodes one byte from "ab".
    int32_t count = (int32_t)(wcslen(hex) / 2);
    if (count < 1 || count > out_size)
        return -1;
    for (int32_t i = 0; i < count; i++) {
        int32_t hi = hex_value(hex[2 * i]);
        int32_t lo = hex_value(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return -1;
        // For example, "1F" gives hi 1 and lo 15, which is byte 0x1F.
        out[i] = (unsigned char)(hi << 4 | lo);
    }
    return count;
}

int32_t secret_text_from_bytes(const unsigned char* data, uint32_t size, wchar_t* out,
                               int32_t capacity)
{
    if (!out || capacity < 1)
        return SECRET_OK;
    // The bytes are read as little-endian UTF-16 pairs. An odd last byte is not read, and the
    // first NUL unit ends the text.
    uint32_t units = size / 2;
    int32_t n = 0;
    for (uint32_t i = 0; i < units; i++) {
        wchar_t c = (wchar_t)(data[2 * i] | data[2 * i + 1] << 8);
        if (!c)
            break;
        // One unit is always kept for the NUL. With capacity 4, "abc" fits and returns SECRET_OK,
        // while "abcd" gives "abc" and SECRET_CUT.
        if (n == capacity - 1) {
            out[n] = 0;
            return SECRET_CUT;
        }
        out[n++] = c;
    }
    out[n] = 0;
    return SECRET_OK;
}

int32_t secret_protect_store(const wchar_t* section, const wchar_t* key, const wchar_t* text,
                             const wchar_t* description)
{
    // A null or empty text clears the stored value instead of protecting it.
    if (!text || !text[0]) {
        ini_write_text(section, key, L"");
        return SECRET_OK;
    }
    DATA_BLOB in;
    in.pbData = (BYTE*)text;
    // The NUL is included in the protected bytes, so the decrypted text carries its own end for
    // secret_text_from_bytes.
    in.cbData = (DWORD)((wcslen(text) + 1) * sizeof(wchar_t));
    DATA_BLOB blob = {0, NULL};
    // There is no entropy and no prompt: CRYPTPROTECT_UI_FORBIDDEN makes the call fail rather than
    // show a dialog.
    if (!CryptProtectData(&in, description, NULL, NULL, NULL, CRYPTPROTECT_UI_FORBIDDEN, &blob))
        return SECRET_NOT_PROTECTED;

    int32_t result = SECRET_NOT_PROTECTED;
    // A form longer than what the reader takes could never be read back.
    if (blob.cbData <= SECRET_BLOB_MAX) {
        // For example, a 200-byte blob needs 6 + 400 + 1 = 407 units.
        int32_t units = DPAPI_PREFIX_LEN + 2 * (int32_t)blob.cbData + 1;
        wchar_t* value = (wchar_t*)malloc((size_t)units * sizeof(wchar_t));
        if (value) {
            secret_hex_encode(blob.pbData, (int32_t)blob.cbData, value, units);
            ini_write_text(section, key, value);
            free(value);
            result = SECRET_OK;
        }
    }
    // The blob is wiped and freed whether or not it was stored.
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    return result;
}

// Decrypts a "dpapi:" value into out. Returns SECRET_OK, SECRET_CUT or SECRET_UNREADABLE.
static int32_t secret_unprotect(const wchar_t* value, wchar_t* out, int32_t capacity)
{
    unsigned char bytes[SECRET_BLOB_MAX + 1];
    int32_t count = secret_hex_decode(value, bytes, (int32_t)sizeof bytes);
    if (count < 1)
        return SECRET_UNREADABLE;
    DATA_BLOB in;
    in.pbData = bytes;
    in.cbData = (DWORD)count;
    DATA_BLOB plain = {0, NULL};
    int32_t result = SECRET_UNREADABLE;
    // When decryption fails, out is left untouched. secret_load clears it on SECRET_UNREADABLE.
    if (CryptUnprotectData(&in, NULL, NULL, NULL, NULL, CRYPTPROTECT_UI_FORBIDDEN, &plain)) {
        result = secret_text_from_bytes(plain.pbData, plain.cbData, out, capacity);
        SecureZeroMemory(plain.pbData, plain.cbData);
        LocalFree(plain.pbData);
    }
    return result;
}

int32_t secret_load(const wchar_t* section, const wchar_t* key, const wchar_t* description,
                    wchar_t* out, int32_t capacity)
{
    if (!out || capacity < 1)
        return SECRET_UNREADABLE;
    // out is cleared first, so an absent key yields an empty text and SECRET_OK.
    out[0] = 0;
    wchar_t value[SECRET_VALUE_UNITS];
    ini_read_text(section, key, L"", value, SECRET_VALUE_UNITS);
    int32_t result = SECRET_OK;
    // There are three cases: a protected value is decrypted; a plain value is returned and may be
    // re-stored protected; an empty value stays empty with SECRET_OK.
    if (is_protected_form(value)) {
        result = secret_unprotect(value, out, capacity);
        if (result == SECRET_UNREADABLE)
            out[0] = 0;
    } else if (value[0]) {
        if (text_copy(value, -1, out, capacity) == TEXT_CUT)
            result = SECRET_CUT;
        // Below the current version the migration converts it.
        if (ini_read_int(L"Settings", L"ConfigVersion", 0) >= SETTINGS_CONFIG_VERSION)
            secret_convert_plain(section, key, description);
    }
    SecureZeroMemory(value, sizeof value);
    return result;
}

int32_t secret_convert_plain(const wchar_t* section, const wchar_t* key,
                             const wchar_t* description)
{
    wchar_t value[SECRET_VALUE_UNITS];
    int32_t length = ini_read_text(section, key, L"", value, SECRET_VALUE_UNITS);
    // Returns 0 when there was nothing to convert or the conversion was stored, and -1 when the
    // value stays plain.
    int32_t result = 0;
    if (value[0] && !is_protected_form(value)) {
        // A value that filled the read buffer may be longer in the file; protecting the
        // part read would lose the rest.
        if (length >= SECRET_VALUE_UNITS - 1
            || secret_protect_store(section, key, value, description) != SECRET_OK)
            result = -1;
    }
    SecureZeroMemory(value, sizeof value);
    return result;
}

int32_t password_load(wchar_t* out, int32_t capacity)
{
    return secret_load(L"Account", L"Password", secret_description_password, out, capacity);
}

int32_t password_protect_store(const wchar_t* password)
{
    if (secret_protect_store(L"Account", L"Password", password, secret_description_password)
        == SECRET_OK)
        return 0;
    // When protection fails, the stored password ends up empty rather than keeping its previous
    // value.
    ini_write_text(L"Account", L"Password", L"");
    return -1;
}
