// The Settings page's own choices: what do-not-disturb does, and the two option boxes
// (close to the tray, the diagnostic log). User-interface thread.
#pragma once

#include <stdint.h>

// The do-not-disturb list changed: its choice is used and stored.
void dnd_mode_on_change(void);
// ID_CLOSE_TO_TRAY_CHECKBOX or ID_LOG_CHECKBOX clicked: its mark is stored.
void option_on_click(int32_t id);
