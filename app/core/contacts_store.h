// The contact table (at most 500, in order of creation) and its file contacts.txt in the data
// folder: UTF-8, one "name|number|speed key" line per contact. User-interface thread only.
#pragma once

#include <stdint.h>

enum {
    CONTACT_MAX = 500,
    CONTACT_TEXT_UNITS = 64  // name and number: at most 63 characters and the NUL
};

struct contact_entry {
    wchar_t name[CONTACT_TEXT_UNITS];
    wchar_t number[CONTACT_TEXT_UNITS];
    int32_t speed_key;  // 0 none, 1 to 9: the dial key that speed-dials this contact
};

int32_t contact_count(void);
// The entry at index, or null when index is not below contact_count().
const contact_entry* contact_get(int32_t index);
// Appends a contact; name and number are cut to 63 characters and every '|' and every
// character below U+0020 in them becomes a space. Returns its index, or -1 when the table
// is full.
int32_t contact_add(const wchar_t* name, const wchar_t* number, int32_t speed_key);
// Replaces the contact at index in place (texts as contact_add). Returns 0, or -1 for an
// index out of range.
int32_t contact_update(int32_t index, const wchar_t* name, const wchar_t* number,
                       int32_t speed_key);
// Removes the contact at index; later contacts move up one place. Returns 0, or -1 for an
// index out of range.
int32_t contact_delete(int32_t index);

// Rewrites contacts.txt from the table, replacing the old file only with a complete new
// one. Returns 0, or a TEXT_FILE_ERR_* code (text_file.h) with the old file unchanged; the
// table keeps its entries either way.
int32_t contacts_save(void);
// Fills the table from contacts.txt (empty when it cannot be read). Lines with fewer than
// two fields are passed over; a speed key outside 0 to 9 or missing reads as 0; reading
// stops at 500 contacts.
void contacts_load(void);

// Index of the first contact whose number has the same match key as `number` (by the
// whole text when `number` has no digit), or -1.
int32_t contact_find_by_number(const wchar_t* number);
