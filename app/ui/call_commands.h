// The operations that act on calls, as the buttons, the keyboard rules, the incoming-call
// pop-up and the CRM page call them: dial, answer, decline or hang up, DTMF and transfer;
// and the in-call buttons. Only the CRM page's dial returns a result; what the engine
// reports back arrives later as engine events. User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

// Dials `text` (its first 127 characters, trimmed). An empty text puts the last dialled
// number into the dial box instead; with a call up nothing happens; without credentials the
// sign-in page is shown. A refusal by the engine is shown on the status line and in a
// message box. On success the number becomes the last number ([Settings] LastNumber).
void call_dial(const wchar_t* text);
// The same for a number the CRM page asked for, which never opens a box: a refusal by the
// engine is said on the status line with its reason. Returns the call id placed, or -1 when
// no call was placed.
int32_t call_dial_for_crm(const wchar_t* number);
// Answers the ringing call: the ring and the pop-up stop at once, whatever the answer gives.
void call_answer(void);
// Declines the ringing call with 603, or hangs up the call on the screen.
void call_decline_or_hangup(void);
// Sends one DTMF digit on the call on the screen: 0-9, *, #, A-D (a-d as A-D); every other
// character is ignored. The digit joins the call screen's display (the last 31).
void dtmf_send(wchar_t key);
// Blind transfer of the call on the screen to `text` (its first 127 characters, trimmed).
void call_transfer(const wchar_t* text);

// The call buttons (code 0 of WM_COMMAND): Call, Mute, Hold, Keypad, Transfer, Hang up, the
// panel's Transfer and Park call, the in-call keys, Answer and Decline. Returns 1 when `id`
// is one of them, 0 otherwise.
int32_t call_commands_on_click(HWND window, int32_t id);
