// The call history (at most 300 calls, newest first) and its file history.txt in the data
// folder: UTF-8, one "kind|time|duration|number|name" line per call. User-interface thread.
#pragma once

#include <stdint.h>

enum {
    HISTORY_MAX = 300,
    HISTORY_TEXT_UNITS = 64,  // number and name: at most 63 characters and the NUL
    // history_save's answer while history.txt exists but cannot be read whole: it is left
    // as it is (beyond the TEXT_FILE_ERR_* codes of text_file.h).
    HISTORY_ERR_UNREAD = -16
};

enum history_kind {
    HISTORY_IN = 0,      // received and answered, or declined by the user
    HISTORY_OUT = 1,     // placed
    HISTORY_MISSED = 2
};

struct history_entry {
    int32_t kind;        // history_kind
    int64_t time;        // start of the call, seconds since 1970-01-01 UTC
    int32_t duration;    // seconds from connection to the end; 0 when never connected
    wchar_t number[HISTORY_TEXT_UNITS];
    wchar_t name[HISTORY_TEXT_UNITS];  // empty when unknown
};

int32_t history_count(void);
// The entry at index (0 is the newest), or null when index is not below history_count().
const history_entry* history_get(int32_t index);
// Puts a copy of entry in front, dropping the oldest when 300 are held. Number and name are
// cut to 63 characters and every '|' and every character below U+0020 becomes a space.
void history_add(const history_entry* entry);
// Empties the table (the file is rewritten by history_save). While history.txt is unread
// the calls it holds are dropped when it is read again.
void history_clear(void);

// Rewrites history.txt from the table, replacing the old file only with a complete new one.
// While the file is unread (history_load) it is first read again: the calls of the table,
// which ended meanwhile, go in front of the ones read, newest first, and the 300 newest
// are kept. Returns 0; HISTORY_ERR_UNREAD when the file still cannot be read, with nothing
// written; or a TEXT_FILE_ERR_* code (text_file.h) with the old file unchanged. The table
// keeps its entries whatever the answer, so the next write carries them.
int32_t history_save(void);
// Fills the table from history.txt. Lines with fewer than three fields are passed over; a
// kind other than 0, 1 or 2 reads as HISTORY_MISSED, a negative duration as 0; reading
// stops at 300 entries. A missing file in the data folder is an empty history. A file
// that cannot be read whole (held by another program, a read failing midway, the data
// folder itself not there) leaves the table empty and the file unread until it can be
// read. Returns 0, or the reader's TEXT_FILE_ERR_*.
int32_t history_load(void);
// What the status line says for history_save's answer: null for 0; for HISTORY_ERR_UNREAD
// that the unread file was left as it was; else that the history could not be saved. Any
// thread.
const wchar_t* history_save_text(int32_t saved);
// 1 while history.txt is unread: it may hold calls but has not been read whole.
int32_t history_unread(void);
// 1 while the table holds a change that history.txt lacks: a call added or a clear since
// the last history_save that answered 0 (its write failed, or the file was unread).
int32_t history_pending(void);
