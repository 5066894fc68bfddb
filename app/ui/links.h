// A link that reaches the window (command line or hand-over), and the Settings page's links
// and start-with-Windows check boxes. User-interface thread.
#pragma once

#include <stdint.h>

// Puts the number of a tel:, sip:, sips: or callto: link into the dial box on the dial page
// and brings the window forward; never dials. During a call, before sign-in, or for a link
// that is no phone number it only says why (and brings the window forward, except for a
// missing link or one longer than 512 characters).
void link_open(const wchar_t* link);

// Command 1378: registers or removes the link handler as the box now stands, and says so.
void links_checkbox_on_click(void);
// Command 1379: writes or deletes the Run value as the box now stands; nothing is shown.
void autostart_checkbox_on_click(void);
// Sets the two boxes from the registry: checked when it holds this copy's own commands.
void links_checkboxes_load(void);
