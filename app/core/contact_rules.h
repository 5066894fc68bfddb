// The Contacts page's decisions: searching contacts by name or by digits, saving the contact
// form into the table, and the dial box's one-line suggestion. They read and change the
// contact table (contacts_store.h); user-interface thread.
#pragma once

#include <stdint.h>

#include "app/core/contacts_store.h"

enum {
    CONTACT_SEARCH_DIGITS_MAX = 79,  // digits looked at on either side of a digit search
    CONTACT_STATUS_UNITS = 160,      // a form message: at most 159 characters and the NUL
    // The form's number is read one unit longer than a contact keeps, so that a longer
    // number is seen and refused rather than kept cut short.
    CONTACT_FORM_NUMBER_UNITS = CONTACT_TEXT_UNITS + 1,
    DIAL_SUGGESTION_UNITS = 160      // the suggestion's caption
};

// 1 when `pattern` occurs in `text`, each pair of characters compared after lowering its
// case; accents and compositions are compared as they are. An empty pattern always matches.
// Null reads as empty.
int32_t text_contains_nocase(const wchar_t* text, const wchar_t* pattern);

// 1 when `typed` is a digit search (digits, white space and '-' only, at least one digit)
// whose digits occur as one unbroken run among the digits of `number`, whatever separates
// them there. Any other character ('+', '*', '(', a letter) gives 0.
int32_t digits_contain(const wchar_t* number, const wchar_t* typed);

// 1 when the contact list shows `contact` for the search text (already trimmed): an empty
// search, its name containing the search, or its number containing the search's digits.
int32_t contact_search_matches(const contact_entry* contact, const wchar_t* search);

// The contact form as typed: the texts are trimmed and cleaned by contact_form_save.
struct contact_form {
    wchar_t name[CONTACT_TEXT_UNITS];
    wchar_t number[CONTACT_FORM_NUMBER_UNITS];
    int32_t speed_key;  // the combo box's index: 0 none, 1 to 9; anything else reads as 0
    int32_t editing;    // index of the contact loaded by Edit, or -1 while adding
    // The name and number the contact had when Edit loaded it, by which it is found again
    // when the list changed meanwhile; when empty, `editing` is taken as it stands.
    wchar_t editing_name[CONTACT_TEXT_UNITS];
    wchar_t editing_number[CONTACT_TEXT_UNITS];
};

enum contact_form_result {
    CONTACT_FORM_ADDED = 0,
    CONTACT_FORM_UPDATED = 1,
    CONTACT_FORM_NO_NUMBER = -1,   // the number is empty
    CONTACT_FORM_BAD_NUMBER = -2,  // not a phone number: the number edit takes the focus
    CONTACT_FORM_DUPLICATE = -3,   // another contact holds the number
    CONTACT_FORM_FULL = -4,        // adding with 500 contacts held
    CONTACT_FORM_GONE = -5,        // the contact being edited is no longer in the list
    CONTACT_FORM_LONG_NUMBER = -6, // longer than a contact keeps: the number edit takes the focus
    CONTACT_FORM_UNREAD = -7       // contacts.txt cannot be read, so the list may not change
};

struct contact_form_outcome {
    int32_t result;                        // contact_form_result
    int32_t index;                         // the contact added or updated; -1 on a refusal
    int32_t saved;                         // contacts_save's answer; 0 on a refusal
    wchar_t status[CONTACT_STATUS_UNITS];  // the status-line message, shown for STATUS_MS
};

// Validates the form and adds or updates the contact: the number in canonical form, an
// empty name replaced by it, a number held by another contact refused with that contact's
// name, adding refused when the table is full. A chosen speed key is taken from every other
// contact that has it. An `editing` index that no longer names a contact adds, unless the
// form names the contact edited: that contact is found again by its name and number, and
// when it has gone the form is refused. The table is first made whole (contacts_reread),
// so the checks see what the file holds; while the file cannot be read the form is refused
// with contacts_save_text's answer for CONTACTS_ERR_UNREAD. On success contacts.txt is
// rewritten; when that fails the status says so (contacts_save_text) in place of the
// success. A number longer than 63 characters is refused. A refusal changes nothing.
// Returns outcome->result.
int32_t contact_form_save(const contact_form* form, contact_form_outcome* outcome);

// The contact that was at `index` with `name` and `number` when a box or the form took it,
// found again after the table may have changed meanwhile: `index` while it still holds
// exactly that name and number, else the first contact that does, else -1 (it has gone).
int32_t contact_find_again(int32_t index, const wchar_t* name, const wchar_t* number);

struct dial_suggestion {
    int32_t contact;                         // the suggested contact's index, or -1: hidden
    wchar_t caption[DIAL_SUGGESTION_UNITS];  // empty when there is none
};

// The suggestion for the dial box's text: none for fewer than 2 characters (after
// trimming); a contact holding the typed number (in any form) shows by its name alone;
// otherwise the first contact whose name contains the text or whose number contains its
// digits shows as "name  ·  number". Whether the link may show at all is
// view_suggestion_allowed's part.
void dial_suggestion_decide(const wchar_t* dial_text, dial_suggestion* out);
