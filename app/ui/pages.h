// The view of the main window: which page is current, the call-screen flags, view_update
// (the only operation that shows and hides controls) and page_switch with each page's load
// from the settings file and the registry. User-interface thread.
#pragma once

#include <stdint.h>

// The current page, PAGE_*; PAGE_DIAL at start.
int32_t page_current(void);

// The in-call keypad and the transfer panel are open (0 or 1), as the call flow keeps them;
// the call commands change them there and then call view_update.
int32_t keypad_open(void);
int32_t transfer_panel_open(void);

// Shows and hides every control group for the current page, call state and the two flags,
// then has the whole window repainted. Call after every change of any of them. The Advanced
// page's password field is emptied whenever the page is out of sight, and filled again
// (that field alone) when it comes back into sight; a password typed there and not saved is
// kept meanwhile and put back instead.
void view_update(void);
// WM_SHOWWINDOW of the main window (`visible` 1 when it is being shown, 0 hidden): the
// Advanced page's password field emptied or filled again as view_update does.
void page_window_on_show(int32_t visible);

// Makes `page` (PAGE_*) current: leaving the Settings page stops the audio tests; the
// page's controls are filled from the stored settings (Settings, Advanced, Sign-in), History
// marks the missed calls as seen, and view_update (which empties the Advanced page's password
// field when that page is left; a password typed there and not saved is dropped with it).
// Switching from Settings to Settings only reloads the page.
// A page outside PAGE_DIAL..PAGE_SIGN_IN is ignored. Does not look at the call state.
void page_switch(int32_t page);

// The dial page without a load (the first view with a stored account, a successful sign-in,
// an opened link): the same leaving steps as page_switch, then PAGE_DIAL, view_update and
// the focus on the dial box.
void page_dial_show(void);
