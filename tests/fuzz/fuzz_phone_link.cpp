// Fuzzes phone_link_parse: the first byte picks the output size, the rest is the link.
// The output buffer is exactly that size; an accepted link must yield a canonical number.

#include "numbers/phone_number.h"
#include "fuzz_canonical.h"
#include "fuzz_sized_input.h"

#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_sized_input in;
    if (!fuzz_sized_split(data, size, 82, &in)) return 0;
    const char* link = in.text;
    char* out = in.out;
    int32_t out_size = in.out_size;

    int32_t length = phone_link_parse(link, out, out_size);
    if (!fuzz_number_result_ok(out, out_size, length)) abort();
    if (length > 0) {
        if (strlen(link) > PHONE_LINK_MAX) abort();
    }
    fuzz_sized_free(&in);
    return 0;
}
