// The account on the screen: applying [Account] to the engine and showing the outcome, the
// sign-in page's Sign in, the Advanced page's Save & connect, Back and Defaults, Sign out,
// and the Park button's caption. User-interface thread.
#pragma once

#include <stdint.h>

// Builds the engine's account from [Account] and the in-memory password and applies it
// (or removes the account when there are no credentials), then sets the registration
// state, the account line, the status line and the sign-in page's error from the result
// and repaints the window. engine_account_apply resolves the server's name, so this may
// take a moment.
void account_apply(void);

// 1 while the account is registered with the server.
int32_t account_online(void);
// Replaces the account line's text, keeping its state (do-not-disturb turned over).
void account_text_set(const wchar_t* text);

// Sign in (its button, or Enter in its fields): stores the username and the password and
// applies the account, then shows the dial page; an empty field or a password too long
// only says so and puts the focus in the field to mend.
void sign_in_submit(void);

// "Park call (<ParkCode>)" on the in-call Park button, "*70" when the code is empty.
void park_caption_set(void);

// The account's buttons: Save & connect, Back, Defaults, Sign in and Sign out. Returns 1
// when `id` was one of them, 0 otherwise.
int32_t account_command(int32_t id);
