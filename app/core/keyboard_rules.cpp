// The keyboard rules' decision; the message loop applies it.
#include "app/core/keyboard_rules.h"

#include "app/core/app_names.h"

int32_t key_is_dial_character(uint32_t character)
{
    return (character >= '0' && character <= '9') || character == '*' || character == '#';
}

// Only Esc and Enter are looked at; every other key goes to the dialog navigation. Esc needs
// nothing but a call that is not idle.
static int32_t key_down_decide(const key_context* c)
{
    if (c->code == KEY_CODE_ESCAPE && c->call_state != CALL_IDLE)
        return KEY_TAKE_DECLINE_OR_HANGUP;
    if (c->code != KEY_CODE_RETURN)
        return KEY_PASS_DIALOG;
    // A ringing call takes Enter before any page or focus rule. When idle, a focused dial box
    // outranks the sign-in page, which outranks the contact form.
    if (c->call_state == CALL_RINGING)
        return KEY_TAKE_ANSWER;
    if (c->call_state == CALL_IDLE) {
        if (c->focus == KEY_FOCUS_DIAL_BOX)
            return KEY_TAKE_DIAL;
        if (c->page == PAGE_SIGN_IN)
            return KEY_TAKE_SIGN_IN;
        if (c->focus == KEY_FOCUS_CONTACT_EDIT)
            return KEY_TAKE_CONTACT_SAVE;
        return KEY_PASS_DIALOG;
    }
    // Once a call is neither idle nor ringing, Enter is taken only by the transfer edit of an
    // active call.
    if (c->call_state == CALL_ACTIVE && c->focus == KEY_FOCUS_TRANSFER_EDIT)
        return KEY_TAKE_TRANSFER;
    return KEY_PASS_DIALOG;
}

static int32_t char_decide(const key_context* c)
{
    uint32_t ch = c->code;
    if (c->call_state == CALL_ACTIVE) {
        // In the transfer edit, dial characters stay text. '+' is never sent as a tone.
        if (key_is_dial_character(ch) && c->focus != KEY_FOCUS_TRANSFER_EDIT)
            return KEY_TAKE_DTMF;
        return KEY_PASS_DISPATCH;
    }
    // '+' joins the dial characters here, so a typed international prefix also reaches the dial
    // box.
    if (c->call_state == CALL_IDLE && c->page == PAGE_DIAL && c->dial_box_exists
        && c->focus != KEY_FOCUS_DIAL_BOX && (ch == '+' || key_is_dial_character(ch)))
        return KEY_TAKE_TO_DIAL_BOX;
    return KEY_PASS_DISPATCH;
}

int32_t keyboard_rule_decide(const key_context* c)
{
    switch (c->message) {
    case KEY_MESSAGE_KEY_DOWN:
        if (c->target == KEY_TARGET_TOAST)
            return KEY_PASS_DISPATCH;
        if (c->target == KEY_TARGET_TOAST_CHILD)
            return KEY_PASS_DIALOG;
        return key_down_decide(c);
    case KEY_MESSAGE_CHAR:
        return char_decide(c);
    case KEY_MESSAGE_SYS_CHAR:
        return KEY_PASS_DISPATCH;
    default:
        return c->target == KEY_TARGET_TOAST ? KEY_PASS_DISPATCH : KEY_PASS_DIALOG;
    }
}
