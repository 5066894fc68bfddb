// A strict UTF-8 check for the fuzz targets, written apart from the code under test.
#pragma once

#include <stdlib.h>
#include <string.h>

// Whether the `length` bytes at `text` are valid UTF-8 (a NUL byte counts as a character).
static inline bool fuzz_utf8_valid_n(const char *text, size_t length)
{
    const unsigned char *p = (const unsigned char *)text;
    const unsigned char *end = p + length;
    while (p < end) {
        unsigned cp;
        int extra;
        if (*p < 0x80) {
            p++;
            continue;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F, extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F, extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07, extra = 3;
        } else {
            return false;
        }
        if (end - p <= extra) return false;
        const unsigned char *start = p++;
        for (int i = 0; i < extra; i++, p++) {
            if ((*p & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (*p & 0x3F);
        }
        static const unsigned min_for[] = {0, 0x80, 0x800, 0x10000};
        if (cp < min_for[p - start - 1] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    }
    return true;
}

static inline bool fuzz_utf8_valid(const char *text)
{
    return fuzz_utf8_valid_n(text, strlen(text));
}

// The text is a JSON string's inside: valid UTF-8, no control byte, no bare quote, and
// every backslash escapes the byte after it.
static inline bool fuzz_json_inside_valid(const char *text)
{
    if (!fuzz_utf8_valid(text)) return false;
    for (const char *p = text; *p; p++) {
        if ((unsigned char)*p < 0x20 || *p == '"') return false;
        if (*p == '\\') {
            if (p[1] != '"' && p[1] != '\\') return false;
            p++;
        }
    }
    return true;
}
