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
