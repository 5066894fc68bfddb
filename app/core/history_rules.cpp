// The History page's filters and row texts.
#include "app/core/history_rules.h"

#include <stdio.h>
#include <wchar.h>

#include "app/core/contacts_store.h"
#include "app/core/text_utf.h"

// Works out the History page's filtering and the texts of each row. history_when_text converts
// both times to local calendar fields and hands them to history_when_format, which a caller can
// also use directly with its own fields.
int32_t history_filter_keeps(int32_t filter, int32_t kind)
{
    switch (filter) {
    case HISTORY_FILTER_MISSED:
        return kind == HISTORY_MISSED;
    case HISTORY_FILTER_RECEIVED:
        return kind == HISTORY_IN;
    case HISTORY_FILTER_DIALLED:
        return kind == HISTORY_OUT;
    default:
        return 1;
    }
}

const wchar_t* history_kind_label(int32_t kind)
{
    if (kind == HISTORY_IN)
        return L"In";
    if (kind == HISTORY_OUT)
        return L"Out";
    return L"Missed";
}

void history_shown_name(const history_entry* entry, wchar_t out[HISTORY_SHOWN_NAME_UNITS])
{
    const wchar_t* shown = entry->number;
    if (entry->name[0]) {
        shown = entry->name;
    } else {
        // Only an entry without its own name is looked up in the contact table, and the lookup's
        // result is checked for null before its name is read.
        const contact_entry* contact = contact_get(contact_find_by_number(entry->number));
        if (contact && contact->name[0])
            shown = contact->name;
    }
    text_copy(shown, -1, out, HISTORY_SHOWN_NAME_UNITS);
}

void history_when_format(const struct tm* call, const struct tm* now,
                         wchar_t out[HISTORY_WHEN_UNITS])
{
    const wchar_t* format = L"%d %b %H:%M";
    if (call->tm_year == now->tm_year && call->tm_yday == now->tm_yday)
        format = L"Today %H:%M";
    else if (call->tm_year == now->tm_year && now->tm_yday == call->tm_yday + 1)
        format = L"Yesterday %H:%M";
    // wcsftime returns 0 when the text does not fit, leaving the buffer unusable, so it is
    // emptied.
    if (wcsftime(out, HISTORY_WHEN_UNITS, format, call) == 0)
        out[0] = 0;
}

void history_when_text(int64_t call_time, int64_t now, wchar_t out[HISTORY_WHEN_UNITS])
{
    out[0] = 0;
    struct tm call_local;
    struct tm now_local;
    __time64_t c = call_time;
    __time64_t n = now;
    if (_localtime64_s(&call_local, &c) != 0 || _localtime64_s(&now_local, &n) != 0)
        return;
    history_when_format(&call_local, &now_local, out);
}

void history_talk_time_text(int32_t kind, int32_t duration,
                            wchar_t out[HISTORY_TALK_TIME_UNITS])
{
    out[0] = 0;
    if (kind != HISTORY_IN && kind != HISTORY_OUT)
        return;
    if (duration < 0)
        duration = 0;
    // Minutes are not wrapped into hours: 4500 seconds give 75 and 0, shown as "75:00".
    _snwprintf(out, HISTORY_TALK_TIME_UNITS, L"%d:%02d", (int)(duration / 60),
               (int)(duration % 60));
    // _snwprintf leaves the text unterminated when it fills the buffer, so the last unit is set to
    // NUL.
    out[HISTORY_TALK_TIME_UNITS - 1] = 0;
}
