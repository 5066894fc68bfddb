// Start with Windows (the per-user Run value "Nuv Phone") and the administrator's first-run
// defaults for it and for the link handler. User-interface thread.
#pragma once

#include <stdint.h>

inline constexpr wchar_t admin_defaults_key[] = L"Software\\Halvoro\\Nuv Phone";

// Writes the Run value "\"<path>\" --tray" for the program at `path` (on not 0), or deletes
// the value (nothing happens when the key cannot be opened). Nothing is written for a path
// that does not fit. Registry writes are not checked.
void autostart_set_for(const wchar_t* path, int32_t on);
// autostart_set_for this program's own path.
void autostart_set(int32_t on);

// 1 when a machine-wide default as queried acts: the query succeeded (`found`) with a
// REG_DWORD of 4 bytes holding 1. Any thread.
int32_t admin_default_acts(int32_t found, uint32_t type, uint32_t bytes, uint32_t value);

// The first-run defaults for the program at `path`: while [Settings] LinksInit is 0, a
// LinksDefault that acts registers the link handler; then LinksInit becomes 1. The same for
// AutostartInit with AutostartDefault and the Run value. Each is looked at once per settings
// file, whether or not the key or value exists.
void first_run_defaults_apply_for(const wchar_t* path);
// first_run_defaults_apply_for this program's own path: a step of the start-up.
void first_run_defaults_apply(void);
