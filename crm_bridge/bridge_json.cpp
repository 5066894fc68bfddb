// JSON texts of the bridge: escaping, string fields and command records. Pure functions
// over bytes, built natively for the fuzz targets as well.
#include "crm_bridge/bridge_json.h"

#include <string.h>

#include "crm_bridge/crm_bridge.h"

int crm_bridge_utf8_length(const unsigned char *p, int avail)
{
    if (avail < 1)
        return 0;
    unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    int len;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0)
            lo = 0xA0;  // overlong forms
        if (b == 0xED)
            hi = 0x9F;  // UTF-16 surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0)
            lo = 0x90;
        if (b == 0xF4)
            hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (avail < len)
        return 0;
    if (p[1] < lo || p[1] > hi)
        return 0;
    for (int i = 2; i < len; i++)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return len;
}

void crm_bridge_json_escape(const char *text, char *out, int32_t out_size)
{
    if (!out || out_size < 1)
        return;
    int32_t n = 0;
    const unsigned char *p = (const unsigned char *)(text ? text : "");
    int32_t left = (int32_t)strlen((const char *)p);
    while (left > 0) {
        unsigned char b = p[0];
        if (b == '"' || b == '\\') {
            if (n + 2 > out_size - 1)
                break;
            out[n++] = '\\';
            out[n++] = (char)b;
            p++, left--;
        } else if (b < 0x20) {
            if (n + 1 > out_size - 1)
                break;
            out[n++] = ' ';
            p++, left--;
        } else {
            int len = crm_bridge_utf8_length(p, left);
            int width = len ? len : 1;
            if (n + width > out_size - 1)
                break;
            if (len)
                memcpy(out + n, p, len);
            else
                out[n] = '?';
            n += width;
            p += width, left -= width;
        }
    }
    out[n] = 0;
}

// Reads the next byte of a string value at *pos: -1 at its closing quote or the end of the
// text. A backslash is dropped and the byte after it kept; a backslash that ends the text
// is kept itself.
static int json_value_next(const char **pos)
{
    const unsigned char *p = (const unsigned char *)*pos;
    if (*p == 0 || *p == '"')
        return -1;
    if (*p == '\\' && p[1] != 0) {
        *pos += 2;
        return p[1];
    }
    *pos += 1;
    return *p;
}

int32_t crm_bridge_json_get_string(const char *json, const char *key, char *out, int32_t out_size)
{
    if (!out || out_size < 1)
        return 0;
    out[0] = 0;
    if (!json || !key)
        return 0;
    char quoted[64];
    size_t key_len = strlen(key);
    if (key_len + 3 > sizeof quoted)
        return 0;
    quoted[0] = '"';
    memcpy(quoted + 1, key, key_len);
    quoted[key_len + 1] = '"';
    quoted[key_len + 2] = 0;
    const char *at = strstr(json, quoted);
    if (!at)
        return 0;
    const char *open = strchr(at + key_len + 2, '"');
    if (!open)
        return 0;
    const char *pos = open + 1;
    int32_t n = 0;
    int32_t cut = 0;
    for (;;) {
        // Look at the next character whole (escapes already dropped) before copying it.
        unsigned char seq[4];
        int have = 0;
        const char *peek = pos;
        while (have < 4) {
            int c = json_value_next(&peek);
            if (c < 0)
                break;
            seq[have++] = (unsigned char)c;
        }
        if (have == 0)
            break;
        int len = crm_bridge_utf8_length(seq, have);
        int width = len ? len : 1;
        if (n + width > out_size - 1) {
            cut = 1;
            break;
        }
        if (len)
            memcpy(out + n, seq, len);
        else
            out[n] = '?';
        n += width;
        for (int i = 0; i < width; i++)
            json_value_next(&pos);
    }
    out[n] = 0;
    return cut;
}

int32_t crm_bridge_command_parse(const char *json, crm_command *command)
{
    memset(command, 0, sizeof *command);
    if (!json)
        return 0;
    crm_bridge_json_get_string(json, "cmd", command->cmd, sizeof command->cmd);
    int32_t cut = crm_bridge_json_get_string(json, "number", command->number, sizeof command->number);
    cut |= crm_bridge_json_get_string(json, "crm_ref", command->crm_ref, sizeof command->crm_ref);
    cut |= crm_bridge_json_get_string(json, "digits", command->digits, sizeof command->digits);
    const char *key = strstr(json, "\"on\"");
    const char *colon = key ? strchr(key + 4, ':') : 0;
    if (colon) {
        colon++;
        while (*colon == ' ')
            colon++;
        command->on = (*colon == 't' || *colon == '1') ? 1 : 0;
    }
    return cut ? -1 : 0;
}
