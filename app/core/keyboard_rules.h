// The keyboard rules of the message loop as one decision: Esc ends or refuses a call, Enter
// does the obvious thing for the call state, page and focus, digits typed during a call
// become DTMF tones, and dial characters typed on the dial page go into the dial box.
// Pure; any thread.
#pragma once

#include <stdint.h>

enum key_message {
    KEY_MESSAGE_OTHER = 0,  // not a keyboard message the rules look at
    KEY_MESSAGE_KEY_DOWN = 1,
    KEY_MESSAGE_CHAR = 2,
    KEY_MESSAGE_SYS_CHAR = 3
};

// The window a message is for.
enum key_target {
    KEY_TARGET_OTHER = 0,
    KEY_TARGET_TOAST = 1,        // the incoming-call pop-up itself
    KEY_TARGET_TOAST_CHILD = 2   // a window whose parent is the pop-up
};

// The window that has the keyboard focus.
enum key_focus {
    KEY_FOCUS_OTHER = 0,
    KEY_FOCUS_DIAL_BOX = 1,
    KEY_FOCUS_TRANSFER_EDIT = 2,
    KEY_FOCUS_CONTACT_EDIT = 3   // the contact form's name or number edit
};

enum { KEY_CODE_RETURN = 0x0D, KEY_CODE_ESCAPE = 0x1B };  // virtual keys

struct key_context {
    int32_t message;          // key_message
    uint32_t code;            // the virtual key, or the UTF-16 character
    int32_t target;           // key_target
    int32_t focus;            // key_focus
    int32_t call_state;       // CALL_*
    int32_t page;             // PAGE_*
    int32_t dial_box_exists;  // the dial box has been created
};

enum key_action {
    KEY_PASS_DIALOG = 0,    // to the dialog navigation, then translated and dispatched
    KEY_PASS_DISPATCH = 1,  // translated and dispatched, without the dialog navigation
    // The message is taken (neither navigated, translated nor dispatched) and:
    KEY_TAKE_DECLINE_OR_HANGUP = 2,
    KEY_TAKE_ANSWER = 3,
    KEY_TAKE_DIAL = 4,            // call_dial with the dial box's text
    KEY_TAKE_SIGN_IN = 5,
    KEY_TAKE_CONTACT_SAVE = 6,
    KEY_TAKE_TRANSFER = 7,        // call_transfer with the transfer edit's text
    KEY_TAKE_DTMF = 8,            // dtmf_send with the character
    KEY_TAKE_TO_DIAL_BOX = 9      // focus the dial box and append the character
};

// 1 for "0" to "9", "*" and "#".
int32_t key_is_dial_character(uint32_t character);

// What the message loop does with one message. Character messages never reach the dialog
// navigation, which would take a caption's "&" as a mnemonic.
int32_t keyboard_rule_decide(const key_context* context);
