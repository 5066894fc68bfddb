// The receiving side's check of a hand-over record.
#include "app/core/handover.h"

#include <string.h>

#include "app/core/app_names.h"

int32_t handover_check(const handover_record* record, unsigned char* copy)
{
    if (!record)
        return HANDOVER_NO_RECORD;
    if (record->tag != HANDOVER_TAG)
        return HANDOVER_BAD_TAG;
    if (!record->data)
        return HANDOVER_NO_DATA;
    uint32_t size = record->size;
    if (size < HANDOVER_BYTES_MIN || size > HANDOVER_BYTES_MAX || size % 2 != 0)
        return HANDOVER_BAD_SIZE;
    memcpy(copy, record->data, size);
    if (copy[size - 2] != 0 || copy[size - 1] != 0)
        return HANDOVER_NO_TERMINATOR;
    return HANDOVER_OK;
}
