// The message loop: keyboard rules first, then the dialog navigation, then dispatch.
#include "app/ui/message_loop.h"

#include <windows.h>

#include "app/core/app_names.h"
#include "app/core/keyboard_rules.h"
#include "app/ui/account_screen.h"
#include "app/ui/call_commands.h"
#include "app/ui/commands.h"
#include "app/ui/contacts_page.h"
#include "app/ui/controls.h"
#include "app/ui/main_window.h"
#include "app/ui/pages.h"
#include "app/ui/toast_window.h"

// The keyboard rules compare key codes with their own constants; this ties those constants to the
// Windows virtual keys, so that wParam can be handed to the rules unchanged.
static_assert(KEY_CODE_RETURN == VK_RETURN && KEY_CODE_ESCAPE == VK_ESCAPE,
              "the keyboard rules name the virtual keys");

// Any message other than key-down, character and system character, key-up included, becomes
// KEY_MESSAGE_OTHER.
static int32_t key_message_kind(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
        return KEY_MESSAGE_KEY_DOWN;
    case WM_CHAR:
        return KEY_MESSAGE_CHAR;
    case WM_SYSCHAR:
        return KEY_MESSAGE_SYS_CHAR;
    }
    return KEY_MESSAGE_OTHER;
}

// Finds which watched edit control has the focus by comparing its handle with the control table;
// the two contact edits count as one kind of focus.
static int32_t key_focus_of(HWND focus)
{
    // A null focus is no control.
    if (!focus)
        return KEY_FOCUS_OTHER;
    if (focus == (HWND)control_table(SLOT_DIAL_BOX))
        return KEY_FOCUS_DIAL_BOX;
    if (focus == (HWND)control_table(SLOT_TRANSFER_EDIT))
        return KEY_FOCUS_TRANSFER_EDIT;
    if (focus == (HWND)control_table(SLOT_CONTACT_NAME_EDIT)
        || focus == (HWND)control_table(SLOT_CONTACT_NUMBER_EDIT))
        return KEY_FOCUS_CONTACT_EDIT;
    return KEY_FOCUS_OTHER;
}

// Describes one message for keyboard_rule_decide, which sees only this context and never the MSG
// itself.
static void key_context_fill(const MSG* msg, key_context* c)
{
    HWND toast = toast_window();
    c->message = key_message_kind(msg->message);
    c->code = (uint32_t)msg->wParam;
    // For characters only the low 16 bits of wParam are kept, one UTF-16 code unit.
    if (c->message == KEY_MESSAGE_CHAR || c->message == KEY_MESSAGE_SYS_CHAR)
        c->code = (uint32_t)(msg->wParam & 0xFFFF);
    c->target = KEY_TARGET_OTHER;
    // Only the toast itself or a direct child of it is told apart; a window nested deeper in the
    // toast counts as other.
    if (toast && msg->hwnd == toast)
        c->target = KEY_TARGET_TOAST;
    else if (toast && msg->hwnd && GetParent(msg->hwnd) == toast)
        c->target = KEY_TARGET_TOAST_CHILD;
    c->focus = KEY_FOCUS_OTHER;
    c->dial_box_exists = 0;
    // Focus and the dial box's existence are looked up only for key-down and character messages;
    // for system characters and other messages they stay KEY_FOCUS_OTHER and 0.
    if (c->message == KEY_MESSAGE_KEY_DOWN || c->message == KEY_MESSAGE_CHAR) {
        c->focus = key_focus_of(GetFocus());
        c->dial_box_exists = control_table(SLOT_DIAL_BOX) != NULL;
    }
    c->call_state = call_state_current();
    c->page = page_current();
}

enum {
    DIAL_BOX_TEXT_UNITS = 256,  // the dial box's text: at most 255 characters
    TRANSFER_TEXT_UNITS = 128   // the transfer edit's: at most 127
};

// Hands a control's text to a call operation.
static void control_text_dial(int32_t id, int32_t units, void (*operation)(const wchar_t*))
{
    // The buffer has the dial box's size, and units must never exceed it; the initializer keeps
    // the text terminated even when GetWindowTextW copies nothing.
    wchar_t text[DIAL_BOX_TEXT_UNITS] = L"";
    GetWindowTextW(control_get(id), text, units);
    operation(text);
}

// Carries out an action the rules took over; an action not listed here does nothing, yet the
// message is still not dispatched.
static void keyboard_rule_apply(int32_t action, const key_context* c)
{
    switch (action) {
    case KEY_TAKE_TO_DIAL_BOX:
        dial_box_append((wchar_t)c->code);
        break;
    case KEY_TAKE_SIGN_IN:
        sign_in_submit();
        break;
    case KEY_TAKE_DECLINE_OR_HANGUP:
        call_decline_or_hangup();
        break;
    case KEY_TAKE_ANSWER:
        call_answer();
        break;
    case KEY_TAKE_DIAL:
        control_text_dial(ID_DIAL_BOX, DIAL_BOX_TEXT_UNITS, call_dial);
        break;
    case KEY_TAKE_TRANSFER:
        control_text_dial(ID_TRANSFER_EDIT, TRANSFER_TEXT_UNITS, call_transfer);
        break;
    case KEY_TAKE_DTMF:
        dtmf_send((wchar_t)c->code);
        break;
    case KEY_TAKE_CONTACT_SAVE:
        contact_add_on_click();
        break;
    }
}

int32_t message_loop_run(void)
{
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        key_context context;
        key_context_fill(&msg, &context);
        int32_t action = keyboard_rule_decide(&context);
        // Any action other than the two pass values means the rules took the message, so the
        // focused control never receives it.
        if (action != KEY_PASS_DIALOG && action != KEY_PASS_DISPATCH) {
            keyboard_rule_apply(action, &context);
            continue;
        }
        // Only KEY_PASS_DIALOG reaches the dialog navigation, and a message it handles is neither
        // translated nor dispatched; KEY_PASS_DISPATCH skips the navigation.
        if (action == KEY_PASS_DIALOG && IsDialogMessageW(main_window(), &msg))
            continue;
        // The characters TranslateMessage posts come round the loop again and meet the rules as
        // characters.
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // GetMessageW returns -1 on failure, so the loop also ends on an error; the result is 0
    // whatever the WM_QUIT exit code.
    return 0;
}
