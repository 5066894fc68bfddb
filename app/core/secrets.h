// Protected secrets in the settings file: the SIP password and the CRM token are stored as
// "dpapi:" and the lower-case hex of the blob from the per-user data protection.
// User-interface thread, except the pure helpers marked otherwise.
#pragma once

#include <stdint.h>

inline constexpr wchar_t secret_description_password[] = L"Nuv Phone";
inline constexpr wchar_t secret_description_token[] = L"Nuv Phone CRM";

enum {
    SECRET_VALUE_UNITS = 2048,  // a stored value is read as at most 2047 characters
    SECRET_BLOB_MAX = (SECRET_VALUE_UNITS - 1 - 6) / 2,

    SECRET_OK = 0,
    SECRET_CUT = 1,             // read, but cut to the caller's capacity
    SECRET_UNREADABLE = -1,     // present but damaged, or protected for another user or machine
    SECRET_NOT_PROTECTED = -1   // the protection failed; nothing was written
};

// Protects `text` (UTF-16 with its NUL) with `description`, no entropy and no prompt, and
// writes "dpapi:" + hex to section/key. The empty text writes the empty value. Returns
// SECRET_OK, or SECRET_NOT_PROTECTED with the key left as it was (protection or memory
// failed, or the stored form would not fit the 2047 characters a reader takes).
int32_t secret_protect_store(const wchar_t* section, const wchar_t* key, const wchar_t* text,
                             const wchar_t* description);

// Reads the secret at section/key into out (capacity in characters), emptied first. A value
// without the "dpapi:" prefix is a plain secret of an older file: it is returned as it is
// and, when the file is at the current ConfigVersion, replaced by its protected form (left
// plain when that fails). Returns SECRET_OK (also for an absent or empty value), SECRET_CUT,
// or SECRET_UNREADABLE with out empty. The caller wipes out after use.
int32_t secret_load(const wchar_t* section, const wchar_t* key, const wchar_t* description,
                    wchar_t* out, int32_t capacity);

// Replaces a plain value at section/key by its protected form. Returns 0 when converted or
// when there was nothing plain to convert, -1 when protection failed (the value stays).
int32_t secret_convert_plain(const wchar_t* section, const wchar_t* key,
                             const wchar_t* description);

// [Account] Password into out (capacity 128 or 256); see secret_load.
int32_t password_load(wchar_t* out, int32_t capacity);

// Stores a password the user has just given in [Account] Password, protected; the empty
// password stores the empty value. Returns 0, or -1 when it could not be protected: then
// the empty value is written, so that no older password stays in use, and the clear text
// is never stored.
int32_t password_protect_store(const wchar_t* password);

// Writes "dpapi:" and two lower-case hex digits per byte to out (units, NUL included).
// Returns the length written, or -1 when it does not fit (out emptied). Any thread.
int32_t secret_hex_encode(const unsigned char* bytes, int32_t count, wchar_t* out,
                          int32_t units);
// Decodes the hex after "dpapi:" in value into out: (length - 6) / 2 bytes, a last odd digit
// ignored, digits in either case. Returns the byte count (at least 1), or -1 when the prefix
// is missing, there is no byte, a digit is not hex or out is too small. Any thread.
int32_t secret_hex_decode(const wchar_t* value, unsigned char* out, int32_t out_size);
// Takes decrypted bytes as UTF-16 text: at most size / 2 units, up to the first NUL, cut to
// capacity - 1. Returns SECRET_OK or SECRET_CUT. Any thread.
int32_t secret_text_from_bytes(const unsigned char* data, uint32_t size, wchar_t* out,
                               int32_t capacity);
