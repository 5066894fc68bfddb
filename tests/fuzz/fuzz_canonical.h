// What every accepted number must be: digits, "*" and "#", "+" only first, within the limit.
#pragma once

#include "numbers/phone_number.h"

#include <string.h>

static inline bool fuzz_is_canonical(const char* number, int32_t length)
{
    if (length < 1 || length > PHONE_NUMBER_MAX || (int32_t)strlen(number) != length) return false;
    for (int32_t i = 0; i < length; ++i) {
        char c = number[i];
        bool digit = (c >= '0' && c <= '9') || c == '*' || c == '#';
        if (!digit && !(c == '+' && i == 0)) return false;
    }
    return !(length == 1 && number[0] == '+');
}

// The contract of a call that writes a number into an out_size buffer: -1 (with an empty
// buffer) for a buffer of 1 or none, otherwise -1 with an empty buffer or the length of a
// canonical number that fits.
static inline bool fuzz_number_result_ok(const char* out, int32_t out_size, int32_t length)
{
    if (out_size <= 1) return length == -1;
    if (length == -1) return out[0] == '\0';
    return fuzz_is_canonical(out, length) && length <= out_size - 1;
}
