// UTF-16 <-> UTF-8 into fixed buffers. Written out by hand because WideCharToMultiByte
// refuses a buffer that is too small instead of cutting at a character boundary.
#include "app/core/text_utf.h"

#include <stdarg.h>
#include <stdio.h>

// The surrogate arithmetic below treats each wchar_t as one 16-bit UTF-16 unit.
static_assert(sizeof(wchar_t) == 2, "texts are UTF-16");

static const uint32_t REPLACEMENT_CHAR = 0xFFFD;

// The lead byte fixes the sequence length and its payload bits. Lead bytes C0 and C1 fall to the
// replacement branch because they could only start overlong forms.
int32_t text_utf8_decode(const unsigned char* s, int32_t length, uint32_t* code_point)
{
    unsigned c = s[0];
    if (c < 0x80) {
        *code_point = c;
        return 1;
    }
    int32_t need;
    uint32_t cp;
    uint32_t min;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 2; cp = c & 0x1F; min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 3; cp = c & 0x0F; min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 4; cp = c & 0x07; min = 0x10000;
    } else {
        *code_point = REPLACEMENT_CHAR;
        return 1;
    }
    // A sequence cut off by the end of the buffer gives U+FFFD and uses only its lead byte.
    if (length < need) {
        *code_point = REPLACEMENT_CHAR;
        return 1;
    }
    // On a bad continuation byte only the lead byte is used, so the next call decodes that byte on
    // its own.
    for (int32_t i = 1; i < need; i++) {
        if ((s[i] & 0xC0) != 0x80) {
            *code_point = REPLACEMENT_CHAR;
            return 1;
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // min rejects overlong forms: E0 80 80 builds 0 < 0x800 and becomes three U+FFFD, one per
    // byte. ED A0 80 builds the surrogate 0xD800, and F4 90 80 80 builds 0x110000; both are
    // rejected.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        *code_point = REPLACEMENT_CHAR;
        return 1;
    }
    *code_point = cp;
    return need;
}

// Each character is first encoded into a local four-byte array and copied only when all its bytes
// fit, so a cut falls between characters.
int32_t text_to_utf8(const wchar_t* text, char* out, int32_t out_size)
{
    if (!out || out_size < 1)
        return TEXT_BAD_ARGS;
    int32_t used = 0;
    int32_t result = TEXT_WHOLE;
    const wchar_t* p = text ? text : L"";
    while (*p) {
        uint32_t cp = (uint16_t)*p;
        int32_t units = 1;
        // Reading p[1] is in range because p[0] is not NUL. For example, D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, which takes four bytes.
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + ((uint16_t)p[1] - 0xDC00);
            units = 2;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = REPLACEMENT_CHAR;
        }
        unsigned char bytes[4];
        int32_t n;
        if (cp < 0x80) {
            bytes[0] = (unsigned char)cp;
            n = 1;
        } else if (cp < 0x800) {
            bytes[0] = (unsigned char)(0xC0 | (cp >> 6));
            bytes[1] = (unsigned char)(0x80 | (cp & 0x3F));
            n = 2;
        } else if (cp < 0x10000) {
            bytes[0] = (unsigned char)(0xE0 | (cp >> 12));
            bytes[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
            bytes[2] = (unsigned char)(0x80 | (cp & 0x3F));
            n = 3;
        } else {
            bytes[0] = (unsigned char)(0xF0 | (cp >> 18));
            bytes[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
            bytes[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
            bytes[3] = (unsigned char)(0x80 | (cp & 0x3F));
            n = 4;
        }
        // One byte is kept for the NUL. With out_size 4, "€" (three bytes) fits exactly, and any
        // further character sets TEXT_CUT.
        if (used + n > out_size - 1) {
            result = TEXT_CUT;
            break;
        }
        for (int32_t i = 0; i < n; i++)
            out[used++] = (char)bytes[i];
        p += units;
    }
    out[used] = 0;
    return result;
}

// A negative length means the NUL-terminated length is counted first, and a null text gives left
// 0, so only the terminator is written.
int32_t text_from_utf8(const char* text, int32_t length, wchar_t* out, int32_t out_units)
{
    if (!out || out_units < 1)
        return TEXT_BAD_ARGS;
    const unsigned char* s = (const unsigned char*)(text ? text : "");
    int32_t left = length;
    if (!text)
        left = 0;
    else if (left < 0)
        for (left = 0; s[left]; left++) {
        }
    int32_t used = 0;
    int32_t result = TEXT_WHOLE;
    // The *s test ends the text at a NUL byte even when length says more bytes follow.
    while (left > 0 && *s) {
        uint32_t cp;
        int32_t n = text_utf8_decode(s, left, &cp);
        // A non-BMP character is checked for room for both units before either is written. For
        // example, 0x1F600 minus 0x10000 gives 0xF600, which splits into D83D (0xF600 >> 10 =
        // 0x3D) and DE00 (0xF600 & 0x3FF = 0x200).
        int32_t units = cp >= 0x10000 ? 2 : 1;
        if (used + units > out_units - 1) {
            result = TEXT_CUT;
            break;
        }
        if (units == 2) {
            cp -= 0x10000;
            out[used++] = (wchar_t)(0xD800 + (cp >> 10));
            out[used++] = (wchar_t)(0xDC00 + (cp & 0x3FF));
        } else {
            out[used++] = (wchar_t)cp;
        }
        s += n;
        left -= n;
    }
    out[used] = 0;
    return result;
}

// Units are copied one by one until the buffer is full. If the last copied unit is a high
// surrogate it is taken back: with out_units 3 and the text "a" D83D DE00, n reaches 2 with D83D
// copied, drops to 1, and the output is "a".
int32_t text_copy(const wchar_t* text, int32_t length, wchar_t* out, int32_t out_units)
{
    if (!out || out_units < 1)
        return TEXT_BAD_ARGS;
    const wchar_t* p = text ? text : L"";
    int32_t n = 0;
    int32_t result = TEXT_WHOLE;
    while ((length < 0 || n < length) && p[n]) {
        if (n == out_units - 1) {
            if (n > 0 && p[n - 1] >= 0xD800 && p[n - 1] <= 0xDBFF)
                n--;
            result = TEXT_CUT;
            break;
        }
        out[n] = p[n];
        n++;
    }
    out[n] = 0;
    return result;
}

void text_format(wchar_t* out, int32_t out_units, const wchar_t* format, ...)
{
    enum { WHOLE_UNITS = 1024 };  // more than any text formatted here
    wchar_t whole[WHOLE_UNITS];
    va_list args;
    va_start(args, format);
    // The text is first formatted into the large local buffer, so the cut below can be made by
    // text_copy at a surrogate boundary.
    _vsnwprintf(whole, WHOLE_UNITS - 1, format, args);
    va_end(args);
    whole[WHOLE_UNITS - 1] = 0;  // _vsnwprintf leaves a text that does not fit unterminated
    // Because text_format returns nothing, the caller is not told when the text was cut.
    text_copy(whole, -1, out, out_units);
}
