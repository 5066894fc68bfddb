// The user-interface thread's message loop with the keyboard rules. User-interface thread.
#pragma once

#include <stdint.h>

// Runs until WM_QUIT. Each message first meets the keyboard rules (keyboard_rules.h); what
// they pass on goes to the dialog navigation of the main window (key-down and other
// messages, never characters) and is then translated and dispatched. Returns 0.
int32_t message_loop_run(void);
