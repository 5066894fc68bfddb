// The History page's decisions: which entries a filter keeps, and the texts of a row (the
// kind's label, the name shown, when the call was, its talk time). Pure apart from reading
// the contact table and the local time zone; user-interface thread.
#pragma once

#include <stdint.h>
#include <time.h>

#include "app/core/history_store.h"

enum history_filter {
    HISTORY_FILTER_ALL = 0,
    HISTORY_FILTER_MISSED = 1,
    HISTORY_FILTER_RECEIVED = 2,
    HISTORY_FILTER_DIALLED = 3
};

enum {
    HISTORY_SHOWN_NAME_UNITS = 96,  // at most 95 characters and the NUL
    HISTORY_WHEN_UNITS = 64,
    HISTORY_TALK_TIME_UNITS = 16
};

// 1 when the list shows an entry of `kind` under `filter`: Missed keeps HISTORY_MISSED,
// Received HISTORY_IN (answered or declined), Dialled HISTORY_OUT; All, and any unknown
// filter, keeps everything.
int32_t history_filter_keeps(int32_t filter, int32_t kind);

// The row's first column: "In", "Out" or "Missed" (any other kind shows as missed).
const wchar_t* history_kind_label(int32_t kind);

// The row's name: the entry's name; else the name of the contact holding its number, when
// there is one and it has a name; else the number. Cut to 95 characters.
void history_shown_name(const history_entry* entry, wchar_t out[HISTORY_SHOWN_NAME_UNITS]);

// "When" from the call's and the current local times: "Today %H:%M" on the same day of the
// same year, "Yesterday %H:%M" when the current day of the year is the next one of the same
// year, otherwise "%d %b %H:%M" (so 31 December seen on 1 January shows the date).
void history_when_format(const struct tm* call, const struct tm* now,
                         wchar_t out[HISTORY_WHEN_UNITS]);
// history_when_format of two times in seconds since 1970, taken in the local time zone. A
// time the runtime cannot convert gives the empty text.
void history_when_text(int64_t call_time, int64_t now, wchar_t out[HISTORY_WHEN_UNITS]);

// "Time": empty for a missed call (any kind that shows as "Missed"), else the talk time as "%d:%02d" minutes and seconds,
// minutes unlimited (75 minutes show as 75:00). A negative duration reads as 0.
void history_talk_time_text(int32_t kind, int32_t duration,
                            wchar_t out[HISTORY_TALK_TIME_UNITS]);
