// Fuzzes phone_number_key: the first byte picks the output size, the rest is the text.
// The output buffer is exactly that size; the key holds digits only and fits it.

#include "numbers/phone_number.h"
#include "fuzz_sized_input.h"

#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_sized_input in;
    if (!fuzz_sized_split(data, size, 72, &in)) return 0;
    const char* text = in.text;
    char* out = in.out;
    int32_t out_size = in.out_size;

    phone_number_key(text, out, out_size);
    if (out_size > 0) {
        size_t length = strlen(out);
        if (length > (size_t)out_size - 1 || length > PHONE_KEY_MAX) abort();
        for (size_t i = 0; i < length; ++i) {
            if (out[i] < '0' || out[i] > '9') abort();
        }
        // A national number is its own key, so typed and stored forms of it always match.
        char number[PHONE_NUMBER_SIZE];
        if (out_size >= PHONE_KEY_SIZE && phone_number_normalize(text, number, sizeof number) > 0 &&
            number[0] == '0' && number[1] != '0' && strchr(number, '*') == nullptr &&
            strchr(number, '#') == nullptr && strcmp(out, number) != 0) {
            abort();
        }
    }
    fuzz_sized_free(&in);
    return 0;
}
