// Phone number normalisation, link parsing and the match key.

#include "numbers/phone_number.h"

#include <string.h>

static bool phone_is_blank(unsigned char c)
{
    return c == ' ' || c == '\t';
}

static bool phone_is_dropped(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '(' || c == ')' || c == '-' || c == '.' || c == '/';
}

static int phone_hex_value(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static unsigned char phone_lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? (unsigned char)(c - 'A' + 'a') : c;
}

// Length of the scheme (including its colon) when `text` starts with it in any letter case,
// else 0. `scheme` is lower case.
static int phone_scheme_match(const char* text, const char* scheme)
{
    int i = 0;
    for (; scheme[i] != '\0'; ++i) {
        if (phone_lower((unsigned char)text[i]) != (unsigned char)scheme[i]) return 0;
    }
    return i;
}

int32_t phone_number_normalize(const char* text, char* out, int32_t out_size)
{
    if (out == nullptr || out_size <= 1 || text == nullptr) return -1;

    // Built aside and copied at the end, so that a rejected text leaves no partial number
    // behind and `text` may share the caller's buffer.
    char number[PHONE_NUMBER_SIZE];
    int32_t copied = 0;
    int32_t room = out_size - 1 < PHONE_NUMBER_MAX ? out_size - 1 : PHONE_NUMBER_MAX;

    const unsigned char* p = (const unsigned char*)text;
    while (phone_is_blank(*p)) ++p;

    bool ok = true;
    for (; *p != '\0'; ++p) {
        unsigned char c = *p;
        if (phone_is_dropped(c)) continue;
        if (c == '+') {
            if (copied != 0) { ok = false; break; }
            number[copied++] = '+';
            continue;
        }
        if ((c >= '0' && c <= '9') || c == '*' || c == '#') {
            if (copied >= room) { ok = false; break; }
            number[copied++] = (char)c;
            continue;
        }
        ok = false;
        break;
    }
    if (copied == 0 || (copied == 1 && number[0] == '+')) ok = false;

    if (!ok) {
        out[0] = '\0';
        return -1;
    }
    memcpy(out, number, (size_t)copied);
    out[copied] = '\0';
    return copied;
}

int32_t phone_link_parse(const char* link, char* out, int32_t out_size)
{
    if (out == nullptr || out_size <= 1 || link == nullptr) return -1;
    out[0] = '\0';

    int32_t length = 0;
    while (length <= PHONE_LINK_MAX && link[length] != '\0') ++length;
    if (length > PHONE_LINK_MAX) return -1;

    const char* p = link;
    while (*p == ' ' || *p == '"') ++p;

    static const char* const schemes[] = { "tel:", "sip:", "sips:", "callto:" };
    int scheme_length = 0;
    for (const char* scheme : schemes) {
        scheme_length = phone_scheme_match(p, scheme);
        if (scheme_length > 0) break;
    }
    if (scheme_length == 0) return -1;
    p += scheme_length;
    while (*p == '/') ++p;

    char work[PHONE_LINK_MAX + 1];
    int32_t used = 0;
    while (*p != '\0' && used < PHONE_LINK_MAX) {
        unsigned char c = (unsigned char)*p;
        if (c == '%') {
            // p[1] is checked before p[2] is read, so a '%' at the end never reads past the NUL.
            int high = phone_hex_value((unsigned char)p[1]);
            int low = high < 0 ? -1 : phone_hex_value((unsigned char)p[2]);
            if (low < 0) return -1;
            work[used++] = (char)(high * 16 + low);
            p += 3;
            continue;
        }
        work[used++] = (char)c;
        ++p;
    }

    for (int32_t i = 0; i < used; ++i) {
        unsigned char c = (unsigned char)work[i];
        if (c < 0x20 || c == '"') return -1;
    }
    for (int32_t i = 0; i < used; ++i) {
        char c = work[i];
        if (c == ',' || c == ';' || c == '?' || c == '@') {
            used = i;
            break;
        }
    }
    while (used > 0 && (work[used - 1] == '/' || work[used - 1] == ' ')) --used;
    work[used] = '\0';

    return phone_number_normalize(work, out, out_size);
}

void phone_number_key(const char* text, char* out, int32_t out_size)
{
    if (out == nullptr || out_size <= 0) return;

    char digits[PHONE_KEY_SIZE];
    int32_t count = 0;
    if (text != nullptr) {
        for (const char* p = text; *p != '\0' && count < PHONE_KEY_MAX; ++p) {
            if (*p >= '0' && *p <= '9') digits[count++] = *p;
        }
    }

    char key[PHONE_KEY_SIZE];
    int32_t key_length = 0;
    if (count > 4 && memcmp(digits, "0027", 4) == 0) {
        key[key_length++] = '0';
        memcpy(key + key_length, digits + 4, (size_t)(count - 4));
        key_length += count - 4;
    } else if (count == 11 && digits[0] == '2' && digits[1] == '7') {
        key[key_length++] = '0';
        memcpy(key + key_length, digits + 2, 9);
        key_length += 9;
    } else {
        memcpy(key, digits, (size_t)count);
        key_length = count;
    }

    if (key_length > out_size - 1) key_length = out_size - 1;
    memcpy(out, key, (size_t)key_length);
    out[key_length] = '\0';
}
