// Fuzzes phone_link_parse: the first byte picks the output size, the rest is the link.
// The output buffer is exactly that size; an accepted link must yield a canonical number.

#include "numbers/phone_number.h"
#include "fuzz_canonical.h"

#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    int32_t out_size = data[0] % 82;
    char* link = (char*)malloc(size);
    memcpy(link, data + 1, size - 1);
    link[size - 1] = '\0';
    char* out = (char*)malloc(out_size > 0 ? (size_t)out_size : 1);

    int32_t length = phone_link_parse(link, out, out_size);
    if (out_size <= 1) {
        if (length != -1) abort();
    } else if (length == -1) {
        if (out[0] != '\0') abort();
    } else {
        if (!fuzz_is_canonical(out, length) || length > out_size - 1) abort();
        if (strlen(link) > PHONE_LINK_MAX) abort();
    }
    free(out);
    free(link);
    return 0;
}
