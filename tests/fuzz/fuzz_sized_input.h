// Splits a fuzz input into an output size (its first byte, below `sizes`) and a terminated
// text (the rest); the output buffer is exactly that size, so a write past it is caught.
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

struct fuzz_sized_input {
    char* text;
    char* out;
    int32_t out_size;
};

// False for an empty input, which carries no size.
static inline bool fuzz_sized_split(const uint8_t* data, size_t size, int32_t sizes, fuzz_sized_input* in)
{
    if (size < 1) return false;
    in->out_size = data[0] % sizes;
    in->text = (char*)malloc(size);
    memcpy(in->text, data + 1, size - 1);
    in->text[size - 1] = '\0';
    in->out = (char*)malloc(in->out_size > 0 ? (size_t)in->out_size : 1);
    return true;
}

static inline void fuzz_sized_free(fuzz_sized_input* in)
{
    free(in->out);
    free(in->text);
}
