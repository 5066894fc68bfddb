// Contact search, the contact form's save and the dial suggestion.
#include "app/core/contact_rules.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include "app/core/settings.h"
#include "app/core/text_utf.h"
#include "numbers/phone_number.h"

// This buffer holds the UTF-8 form of the form's number. A number whose UTF-8 form does not fit is
// refused at the check before normalizing.
enum { NUMBER_UTF8_SIZE = 128 };

// The runtime's towlower lowers only A to Z in the C locale the program runs in, so that
// "émile" would never find "Émile"; Windows' own mapping lowers every letter.
static wchar_t char_lower(wchar_t c)
{
    // ASCII is lowered by arithmetic without a Windows call. When LCMapStringW fails, the
    // character is compared as it is.
    if (c < 0x80)
        return c >= L'A' && c <= L'Z' ? (wchar_t)(c + (L'a' - L'A')) : c;
    wchar_t lower = c;
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_LOWERCASE, &c, 1, &lower, 1) != 1)
        return c;
    return lower;
}

int32_t text_contains_nocase(const wchar_t* text, const wchar_t* pattern)
{
    if (!pattern || !pattern[0])
        return 1;
    if (!text)
        return 0;
    // The pattern is tried at every start position. The inner loop stops at the first mismatch or
    // at the end of either text, and a match means the whole pattern ran out: "Émile" contains
    // "MIL" from start 1.
    for (const wchar_t* start = text; *start; start++) {
        int32_t i = 0;
        while (pattern[i] && start[i] && char_lower(start[i]) == char_lower(pattern[i]))
            i++;
        if (!pattern[i])
            return 1;
    }
    return 0;
}

int32_t digits_contain(const wchar_t* number, const wchar_t* typed)
{
    wchar_t want[CONTACT_SEARCH_DIGITS_MAX];
    int32_t want_count = 0;
    // Digits past 79 are dropped, but the rest of the typed text is still checked for stray
    // characters. "555-12 34" gives 5551234; "+44" returns 0 at the '+'.
    for (const wchar_t* p = typed ? typed : L""; *p; p++) {
        if (*p >= L'0' && *p <= L'9') {
            if (want_count < CONTACT_SEARCH_DIGITS_MAX)
                want[want_count++] = *p;
        } else if (!iswspace(*p) && *p != L'-') {
            return 0;
        }
    }
    if (want_count == 0)
        return 0;
    wchar_t have[CONTACT_SEARCH_DIGITS_MAX];
    int32_t have_count = 0;
    // Only the first 79 digits of the number are kept, so a run that lies beyond them is not
    // found.
    for (const wchar_t* p = number ? number : L""; *p && have_count < CONTACT_SEARCH_DIGITS_MAX;
         p++)
        if (*p >= L'0' && *p <= L'9')
            have[have_count++] = *p;
    // The typed digits slide along the number's digits: have 442071234567 and want 2071 match at
    // start 2.
    for (int32_t start = 0; start + want_count <= have_count; start++)
        if (wmemcmp(have + start, want, (size_t)want_count) == 0)
            return 1;
    return 0;
}

int32_t contact_search_matches(const contact_entry* contact, const wchar_t* search)
{
    return !search || !search[0] || text_contains_nocase(contact->name, search)
           || digits_contain(contact->number, search);
}

static int32_t form_refuse(contact_form_outcome* outcome, int32_t result, const wchar_t* text)
{
    outcome->result = result;
    outcome->index = -1;
    text_copy(text, -1, outcome->status, CONTACT_STATUS_UNITS);
    return result;
}

int32_t contact_form_save(const contact_form* form, contact_form_outcome* outcome)
{
    // saved is cleared first so that every refusal reports 0. form_refuse sets the result, index
    // -1 and the message.
    outcome->saved = 0;
    // A number the table could keep only cut short is refused as it was typed.
    if (wcsnlen(form->number, CONTACT_FORM_NUMBER_UNITS) >= CONTACT_TEXT_UNITS)
        return form_refuse(outcome, CONTACT_FORM_LONG_NUMBER,
                           L"That number is too long (at most 63 characters).");
    wchar_t name[CONTACT_TEXT_UNITS];
    wchar_t number[CONTACT_TEXT_UNITS];
    text_copy(form->name, -1, name, CONTACT_TEXT_UNITS);
    text_copy(form->number, -1, number, CONTACT_TEXT_UNITS);
    field_clean(name);
    trim_spaces(number);
    // A combo index outside 1 to 9, such as -1, means no speed key.
    int32_t speed_key = form->speed_key >= 1 && form->speed_key <= 9 ? form->speed_key : 0;

    // The table is reread before any check, so the duplicate and count checks see what the file
    // holds.
    if (contacts_reread() != 0)
        return form_refuse(outcome, CONTACT_FORM_UNREAD, contacts_save_text(CONTACTS_ERR_UNREAD));
    // An index with no entry becomes -1, and the form adds. When the loaded number was kept, the
    // contact is found again by name and number, and one that has gone refuses the form.
    int32_t editing = contact_get(form->editing) ? form->editing : -1;
    if (form->editing >= 0 && form->editing_number[0]) {
        editing = contact_find_again(form->editing, form->editing_name, form->editing_number);
        if (editing < 0)
            return form_refuse(outcome, CONTACT_FORM_GONE,
                               L"That contact is no longer in your contacts.");
    }

    if (!number[0])
        return form_refuse(outcome, CONTACT_FORM_NO_NUMBER, L"Type a number for the contact.");
    char utf8[NUMBER_UTF8_SIZE];
    char canonical[PHONE_NUMBER_SIZE];
    // A number cut to fit the buffer is refused rather than read as a shorter one.
    if (text_to_utf8(number, utf8, NUMBER_UTF8_SIZE) != TEXT_WHOLE
        || phone_number_normalize(utf8, canonical, PHONE_NUMBER_SIZE) < 0)
        return form_refuse(outcome, CONTACT_FORM_BAD_NUMBER,
                           L"Numbers can only have digits, + (first), * and #.");
    // The canonical form replaces the typed number, so the duplicate search compares numbers in
    // one form. A name left empty after cleaning takes that number.
    text_from_utf8(canonical, -1, number, CONTACT_TEXT_UNITS);
    if (!name[0])
        text_copy(number, -1, name, CONTACT_TEXT_UNITS);

    int32_t holder = contact_find_by_number(number);
    // A holder equal to editing is the edited contact's own number, which it may keep.
    if (holder >= 0 && holder != editing) {
        wchar_t text[CONTACT_STATUS_UNITS];
        _snwprintf(text, CONTACT_STATUS_UNITS, L"That number is already saved as %ls.",
                   contact_get(holder)->name);
        text[CONTACT_STATUS_UNITS - 1] = 0;
        return form_refuse(outcome, CONTACT_FORM_DUPLICATE, text);
    }
    // The full check applies only when adding; an update leaves the count unchanged.
    if (editing < 0 && contact_count() >= CONTACT_MAX)
        return form_refuse(outcome, CONTACT_FORM_FULL, L"The contact list is full (500).");

    // Every other contact with the chosen speed key is rewritten with key 0 before the save, so
    // the saved contact ends up as its only holder.
    if (speed_key)
        for (int32_t i = 0; i < contact_count(); i++) {
            // A copy: contact_update clears the entry before it copies the texts in.
            contact_entry other = *contact_get(i);
            if (i != editing && other.speed_key == speed_key)
                contact_update(i, other.name, other.number, 0);
        }
    if (editing >= 0) {
        contact_update(editing, name, number, speed_key);
        outcome->result = CONTACT_FORM_UPDATED;
        outcome->index = editing;
        text_copy(L"Contact updated.", -1, outcome->status, CONTACT_STATUS_UNITS);
    } else {
        outcome->result = CONTACT_FORM_ADDED;
        outcome->index = contact_add(name, number, speed_key);
        text_copy(L"Contact saved.", -1, outcome->status, CONTACT_STATUS_UNITS);
    }
    // The file is written only after the table has changed. A nonzero answer replaces the success
    // message, but result and index still report the change.
    outcome->saved = contacts_save();
    if (outcome->saved != 0)
        text_copy(contacts_save_text(outcome->saved), -1, outcome->status, CONTACT_STATUS_UNITS);
    return outcome->result;
}

static int32_t contact_is(const contact_entry* contact, const wchar_t* name,
                          const wchar_t* number)
{
    return contact && wcscmp(contact->name, name) == 0 && wcscmp(contact->number, number) == 0;
}

int32_t contact_find_again(int32_t index, const wchar_t* name, const wchar_t* number)
{
    if (!name || !number)
        return -1;
    // The entry still at `index` is taken as it stands; otherwise the first exact match anywhere
    // in the table is returned.
    if (contact_is(contact_get(index), name, number))
        return index;
    return contact_find_exact(name, number);
}

void dial_suggestion_decide(const wchar_t* dial_text, dial_suggestion* out)
{
    out->contact = -1;
    out->caption[0] = 0;
    wchar_t text[CONTACT_TEXT_UNITS];
    text_copy(dial_text, -1, text, CONTACT_TEXT_UNITS);
    trim_spaces(text);
    // Fewer than 2 characters after trimming leaves contact -1 and an empty caption.
    if (wcslen(text) < 2)
        return;
    // An exact number match wins over name and digit matches and shows the name alone.
    int32_t found = contact_find_by_number(text);
    if (found >= 0) {
        out->contact = found;
        text_copy(contact_get(found)->name, -1, out->caption, DIAL_SUGGESTION_UNITS);
        return;
    }
    // Otherwise the first contact in table order that matches by name or by digits is shown. Its
    // name and number are joined by a middle dot, and the caption is cut at 159 characters.
    for (int32_t i = 0; i < contact_count(); i++) {
        const contact_entry* c = contact_get(i);
        if (text_contains_nocase(c->name, text) || digits_contain(c->number, text)) {
            out->contact = i;
            _snwprintf(out->caption, DIAL_SUGGESTION_UNITS, L"%ls  \x00B7  %ls", c->name,
                       c->number);
            out->caption[DIAL_SUGGESTION_UNITS - 1] = 0;
            return;
        }
    }
}
