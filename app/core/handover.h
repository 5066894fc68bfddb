// The hand-over of a link from a second start to the first: the WM_COPYDATA record's check
// on the receiving side. Pure; any thread.
#pragma once

#include <stdint.h>

enum {
    HANDOVER_BYTES_MIN = 2,      // the empty text with its terminator
    HANDOVER_BYTES_MAX = 1028,   // 514 UTF-16 units: up to 513 characters and the NUL
    HANDOVER_OK = 0,
    HANDOVER_NO_RECORD = -1,
    HANDOVER_BAD_TAG = -2,
    HANDOVER_NO_DATA = -3,
    HANDOVER_BAD_SIZE = -4,      // outside 2 to 1028 bytes, or odd
    HANDOVER_NO_TERMINATOR = -5  // the last UTF-16 unit of the copy is not NUL
};

// The fields of a COPYDATASTRUCT, copied out of the message before they are looked at.
struct handover_record {
    uint64_t tag;      // dwData, the whole pointer-sized field
    uint32_t size;     // cbData
    const void* data;  // lpData
};

// Checks the record (null: no record) and copies its size bytes into copy, which holds
// HANDOVER_BYTES_MAX bytes: the copy, not the message's memory, is checked for the
// terminator. Returns HANDOVER_OK with the UTF-16 text in copy, or a negative code (copy
// then holds nothing to use).
int32_t handover_check(const handover_record* record, unsigned char* copy);
