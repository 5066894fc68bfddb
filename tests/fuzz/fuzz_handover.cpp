// Fuzzes handover_check: the first byte picks the tag (the right one or a byte-made one),
// the next two the size the sender claims, the rest is the sender's data. The claim is held
// to the data's real length, as the system does when it copies a record across processes.
// An accepted record must have an even size within bounds and a NUL last unit in the copy.

#include "app/core/app_names.h"
#include "app/core/handover.h"

#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    uint64_t tag = data[0] & 1 ? HANDOVER_TAG : HANDOVER_TAG ^ ((uint64_t)data[0] << 32);
    uint32_t claimed = (uint32_t)data[1] | (uint32_t)data[2] << 8;
    size_t length = size - 3;
    if (claimed > length)
        claimed = (uint32_t)length;
    unsigned char* sent = (unsigned char*)malloc(length ? length : 1);
    memcpy(sent, data + 3, length);
    handover_record record = {tag, claimed, (data[0] & 2) ? sent : nullptr};

    unsigned char* copy = (unsigned char*)malloc(HANDOVER_BYTES_MAX);
    int32_t result = handover_check(&record, copy);
    if (result == HANDOVER_OK) {
        if (tag != HANDOVER_TAG || claimed < 2 || claimed > HANDOVER_BYTES_MAX || claimed % 2
            || copy[claimed - 1] || copy[claimed - 2] || memcmp(copy, sent, claimed) != 0)
            abort();
    }
    free(copy);
    free(sent);
    return 0;
}
