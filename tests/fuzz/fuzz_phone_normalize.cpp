// Fuzzes phone_number_normalize: the first byte picks the output size, the rest is the
// text. The output buffer is exactly that size, so a write past it is caught, and every
// accepted result must be a canonical number that normalises to itself.

#include "numbers/phone_number.h"
#include "fuzz_canonical.h"
#include "fuzz_sized_input.h"

#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_sized_input in;
    if (!fuzz_sized_split(data, size, 82, &in)) return 0;
    const char* text = in.text;
    char* out = in.out;
    int32_t out_size = in.out_size;

    int32_t length = phone_number_normalize(text, out, out_size);
    if (!fuzz_number_result_ok(out, out_size, length)) abort();
    if (length > 0) {
        char again[PHONE_NUMBER_SIZE];
        if (phone_number_normalize(out, again, sizeof again) != length || strcmp(again, out) != 0) abort();
    }
    fuzz_sized_free(&in);
    return 0;
}
