// Unseen missed calls and the tray tip that counts them.
#include "app/core/missed_calls.h"

#include <stdio.h>
#include <wchar.h>

#include "app/core/app_names.h"
#include "app/core/history_store.h"
#include "app/core/settings.h"

int32_t missed_calls_after(int64_t seen)
{
    int32_t n = 0;
    for (int32_t i = 0; i < history_count(); i++) {
        const history_entry* e = history_get(i);
        // Only strictly later times count, so a missed call timed exactly at seen counts as seen.
        // Every entry is checked; none is skipped because of its position.
        if (e->kind == HISTORY_MISSED && e->time > seen)
            n++;
    }
    return n;
}

int32_t missed_unseen_count(void)
{
    return missed_calls_after(missed_seen_read());
}

void tray_tip_text(int32_t missed, wchar_t* out)
{
    // Zero or a negative count gives the title alone.
    if (missed <= 0)
        _snwprintf(out, TRAY_TIP_UNITS, L"%ls", main_window_title);
    else
        _snwprintf(out, TRAY_TIP_UNITS, L"%ls \x2013 %d missed call%ls", main_window_title,
                   (int)missed, missed == 1 ? L"" : L"s");
    // Ends the text if a long title filled the buffer.
    out[TRAY_TIP_UNITS - 1] = 0;
}
