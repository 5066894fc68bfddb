// The hand-over of a link from a second start to the first: the WM_COPYDATA record's check
// on the receiving side, and what a start that found the first instance's mutex does next.
// Pure; any thread.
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

// A start that found the mutex taken looks for the first instance's window; a window marked
// as shutting down, or none at all, means waiting for the mutex to be given up (the old
// process ending) for at most SECOND_START_WAIT_MS, each wait SECOND_START_LOOK_MS long. A
// live window that did not take the hand-over (busy or hung) is asked again at each look
// until the same deadline.
enum {
    SECOND_START_WAIT_MS = 15000,
    SECOND_START_LOOK_MS = 100
};

// What the start does next.
enum {
    SECOND_START_WAIT = 0,       // wait on the mutex for one look, then look again
    SECOND_START_FIRST = 1,      // the mutex is ours now: go on as the first instance
    SECOND_START_SEND_LINK = 2,  // hand the link to the first window
    SECOND_START_SHOW = 3,       // show and raise the first window
    SECOND_START_END = 4,        // end with nothing (more) to do
    SECOND_START_GIVE_UP = 5     // the mutex is still held at the deadline: tell the user, end
};

// What the start saw at its latest look. Flags are 0 or 1.
struct second_start_look {
    int32_t mutex_ours;          // the last wait on the mutex ended with it ours
    int32_t window_found;        // a main window of the first instance exists
    int32_t window_closing;      // and it is marked as shutting down
    int32_t hand_over_failed;    // the link sent or the show made since the last wait did
                                 // not reach a live window
    int32_t deadline_passed;     // SECOND_START_WAIT_MS have passed since the start
    int32_t has_link;
    int32_t tray;
};

// The next step for the look: one of SECOND_START_*.
int32_t second_start_decide(const second_start_look* look);
