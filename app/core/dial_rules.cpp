// The dial page's decisions.
#include "app/core/dial_rules.h"

#include "app/core/app_names.h"
#include "app/core/contacts_store.h"

// Turns dial-page input into edits of the dial box, a speed-dial contact index or a shortcut
// action. The literal holds twelve key characters and its NUL, hence the count plus one.
static_assert(sizeof dial_key_chars / sizeof dial_key_chars[0] == DIAL_KEY_COUNT + 1,
              "one character per key");

inline constexpr wchar_t text_voicemail_not_set[] =
    L"Voicemail code not set (Settings \x2192 Advanced).";
inline constexpr wchar_t text_nothing_to_redial[] = L"Nothing to redial yet.";

enum { DIAL_SHORTCUT_STATUS_MS = 4000 };

wchar_t dial_key_char(int32_t index)
{
    return index >= 0 && index < DIAL_KEY_COUNT ? dial_key_chars[index] : 0;
}

dial_box_edit dial_key_edit(int32_t speed_key_fired, int32_t length, wchar_t character)
{
    // A negative length is treated like a fired speed key: no edit.
    if (speed_key_fired || length < 0)
        return {0, 0, 0, 0};
    // From and to both at the end make an empty selection there, so the character is appended and
    // nothing is replaced.
    return {1, length, length, character};
}

dial_box_edit dial_backspace_edit(int32_t length)
{
    if (length <= 0)
        return {0, 0, 0, 0};
    // Selecting the last character and inserting nothing deletes it: a length of 5 selects 4..5.
    return {1, length - 1, length, 0};
}

int32_t speed_dial_pick(int32_t pressed, int32_t dial_text_length)
{
    if (pressed < 0 || pressed >= SPEED_KEY_COUNT || dial_text_length != 0)
        return -1;
    for (int32_t i = 0; i < contact_count(); i++)
        if (contact_get(i)->speed_key == pressed + 1)
            return i;
    return -1;
}

dial_shortcut dial_shortcut_decide(int32_t id, const wchar_t* stored)
{
    int32_t empty = !stored || !stored[0];
    switch (id) {
    case ID_VOICEMAIL_BUTTON:
        if (empty)
            return {DIAL_SHORTCUT_STATUS, text_voicemail_not_set, DIAL_SHORTCUT_STATUS_MS};
        return {DIAL_SHORTCUT_DIAL, stored, 0};
    case ID_PICKUP_BUTTON:
        // A code stored empty switches Pickup off, without a word.
        if (empty)
            return {DIAL_SHORTCUT_NOTHING, nullptr, 0};
        return {DIAL_SHORTCUT_DIAL, stored, 0};
    case ID_REDIAL_BUTTON:
        if (empty)
            return {DIAL_SHORTCUT_STATUS, text_nothing_to_redial, DIAL_SHORTCUT_STATUS_MS};
        return {DIAL_SHORTCUT_DIAL, stored, 0};
    }
    return {DIAL_SHORTCUT_NOTHING, nullptr, 0};
}
