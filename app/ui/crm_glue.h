// The application's side of the CRM bridge: its settings and (re)start, the two sinks that
// carry commands and pairing requests to the user-interface thread, the commands run there,
// the pairing pop-up's loop and the token it stores, and the events pushed to the page.
// User-interface thread, except the two sinks.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "app/core/call_flow.h"
#include "crm_bridge/crm_bridge.h"

// Reads [CRM] Port, Origins (with the machine-wide ExtraOrigins) and Token and (re)starts
// the bridge with the two sinks, without waiting for its port. A bridge that cannot start
// is told on the status line (a warning naming the port) and tried again every few seconds
// (timer 7) until it starts; no event is pushed meanwhile. Start-up and Save & connect.
void crm_settings_apply(void);
// WM_TIMER 7: one more start of a bridge that could not start; once it runs, the timer
// ends and the bridge is told the registration.
void crm_retry_on_tick(HWND window);
// Save & connect's step for the Advanced page's CRM port and pages: cleaned, a port outside
// 1-65535 put back as 47017 (also in its edit), empty pages as the built-in origins; both
// written, then the bridge restarted and told the registration. Does nothing when the page
// has no CRM port edit.
void crm_settings_save(void);

// The command sink (bridge thread): a heap copy posted as WM_APP_CRM_COMMAND to the main
// window. Dropped without a word when there is no memory, no window or the post fails.
void post_crm_command(const crm_command* command);
// The pair sink (bridge thread): the code's heap copy posted as WM_APP_CRM_PAIR_REQUEST.
// Returns 0: the pairing stays pending until the user answers.
int32_t post_crm_pair_request(const char* code, const char* origin);

// WM_APP_CRM_COMMAND: runs the command and frees its copy (lparam 0 is ignored).
void crm_on_command(LPARAM lparam);
// WM_APP_CRM_PAIR_REQUEST: shows the pairing pop-up and waits for the answer in a local
// message loop, then settles the pairing; frees the code's copy (lparam 0 is ignored). A
// request that comes while the pop-up is open only replaces the code it shows: the bridge
// has forgotten the older pairing. The window is disabled meanwhile and left afterwards as
// it was (a box of the program may hold it disabled); the activation goes back to the
// window that had it.
void crm_on_pair_request(HWND window, LPARAM lparam);
// Settles the pairing of `code` with the user's answer: an accepted one is approved, and
// only a token the bridge took is stored (protected) and makes the phone paired; anything
// else is reported declined. Says which on the status line.
void crm_pair_finish(const char* code, int32_t answer);

// Tells the bridge the registration word and, while it runs, pushes "registration".
void crm_report_registration(void);
// A DO_CRM_PUSH of the call flow, pushed as decided (while the bridge runs).
void crm_call_push(const call_action* action);

// A CRM token was loaded at the last apply or a pairing was accepted since.
int32_t crm_has_token(void);

// The shut-down's step: the bridge stopped (waiting up to 2 s for its thread), no event
// pushed any more, and the sinks' copies still queued for the window freed.
void crm_shutdown(HWND window);
// Heap copies the sinks made and those freed; equal once the program has ended cleanly.
int32_t crm_copies_made(void);
int32_t crm_copies_freed(void);
