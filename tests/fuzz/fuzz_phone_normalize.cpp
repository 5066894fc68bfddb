// Fuzzes phone_number_normalize: the first byte picks the output size, the rest is the
// text. The output buffer is exactly that size, so a write past it is caught, and every
// accepted result must be a canonical number that normalises to itself.

#include "numbers/phone_number.h"
#include "fuzz_canonical.h"

#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    int32_t out_size = data[0] % 82;
    char* text = (char*)malloc(size);
    memcpy(text, data + 1, size - 1);
    text[size - 1] = '\0';
    char* out = (char*)malloc(out_size > 0 ? (size_t)out_size : 1);

    int32_t length = phone_number_normalize(text, out, out_size);
    if (out_size <= 1) {
        if (length != -1) abort();
    } else if (length == -1) {
        if (out[0] != '\0') abort();
    } else {
        if (!fuzz_is_canonical(out, length) || length > out_size - 1) abort();
        char again[PHONE_NUMBER_SIZE];
        if (phone_number_normalize(out, again, sizeof again) != length || strcmp(again, out) != 0) abort();
    }
    free(out);
    free(text);
    return 0;
}
