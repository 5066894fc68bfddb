// The receiving side's check of a hand-over record, and the second start's next step.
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

int32_t second_start_decide(const second_start_look* look)
{
    if (look->mutex_ours)
        return SECOND_START_FIRST;
    if (look->window_found && !look->window_closing) {
        // A first instance that did not take the hand-over (still starting, or hung) is
        // asked again after a wait, until the deadline; the user is then told, as for a
        // first instance that never shows a window.
        if (look->hand_over_failed)
            return look->deadline_passed ? SECOND_START_GIVE_UP : SECOND_START_WAIT;
        if (look->has_link)
            return SECOND_START_SEND_LINK;
        return look->tray ? SECOND_START_END : SECOND_START_SHOW;
    }
    return look->deadline_passed ? SECOND_START_GIVE_UP : SECOND_START_WAIT;
}
