// Fuzzes phone_number_key: the first byte picks the output size, the rest is the text.
// The output buffer is exactly that size; the key holds digits only and fits it.

#include "numbers/phone_number.h"

#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    int32_t out_size = data[0] % 72;
    char* text = (char*)malloc(size);
    memcpy(text, data + 1, size - 1);
    text[size - 1] = '\0';
    char* out = (char*)malloc(out_size > 0 ? (size_t)out_size : 1);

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
    free(out);
    free(text);
    return 0;
}
