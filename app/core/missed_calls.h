// Unseen missed calls: the missed calls newer than the last opening of the History page,
// counted for the tray icon's tip and the History tab's badge. User-interface thread.
#pragma once

#include <stdint.h>

enum { TRAY_TIP_UNITS = 128 };

// The number of HISTORY_MISSED entries whose time is later than `seen` (seconds since 1970),
// over the whole history table, in whatever order it holds them.
int32_t missed_calls_after(int64_t seen);
// missed_calls_after with [Settings] MissedSeen (missed_seen_read).
int32_t missed_unseen_count(void);

// The tray icon's tip for `missed` unseen missed calls: "Nuv Phone" for none, else
// "Nuv Phone – 1 missed call" or "Nuv Phone – <n> missed calls". out holds TRAY_TIP_UNITS.
void tray_tip_text(int32_t missed, wchar_t* out);
