// The contact table (at most 500, in order of creation) and its file contacts.txt in the data
// folder: UTF-8, one "name|number|speed key" line per contact. User-interface thread only.
#pragma once

#include <stdint.h>

enum {
    CONTACT_MAX = 500,
    CONTACT_TEXT_UNITS = 64,  // name and number: at most 63 characters and the NUL
    // contacts_save's and contacts_reread's answer while contacts.txt exists but cannot be
    // read whole: it is left as it is (beyond the TEXT_FILE_ERR_* codes of text_file.h).
    CONTACTS_ERR_UNREAD = -16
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
// one. While the file is unread it is read again first (contacts_reread). Returns 0;
// CONTACTS_ERR_UNREAD when the file still cannot be read, with nothing written; or a
// TEXT_FILE_ERR_* code (text_file.h) with the old file unchanged. The table keeps its
// entries whatever the answer, so the next write carries them.
int32_t contacts_save(void);
// Fills the table from contacts.txt. Lines with fewer than two fields are passed over; a
// speed key outside 0 to 9 or missing reads as 0; reading stops at 500 contacts. A missing
// file in the data folder is an empty list. A file that cannot be read whole (held by
// another program, a read failing midway, the data folder itself not there) leaves the
// table empty and the file unread until it can be read. Returns 0, or the reader's
// TEXT_FILE_ERR_*.
int32_t contacts_load(void);
// 1 while contacts.txt is unread: it may hold contacts but has not been read whole.
int32_t contacts_unread(void);
// 1 while the table holds a change that contacts.txt lacks: an add, update or delete since
// the last contacts_save that answered 0 (its write failed, or the file was unread).
int32_t contacts_pending(void);
// Called before a change of the table (add, edit, delete, import), which may be made only
// when it answers 0: while the file is unread it is read again and the table becomes its
// contacts. While it still cannot be read the change is refused with contacts_save_text's
// answer for CONTACTS_ERR_UNREAD, so that nothing the user sees added is dropped later
// against what the file holds. Indexes change: callers find their contact again. Returns 0
// when the table stands for the whole file, or CONTACTS_ERR_UNREAD.
int32_t contacts_reread(void);
// What the status line says for contacts_save's answer: null for 0; for CONTACTS_ERR_UNREAD
// that the unread file was left as it was; else that the contacts could not be saved. Any
// thread.
const wchar_t* contacts_save_text(int32_t saved);
// Index of the first contact with exactly this name and number, or -1.
int32_t contact_find_exact(const wchar_t* name, const wchar_t* number);

// Index of the first contact whose number has the same match key as `number` (by the
// whole text when `number` has no digit), or -1.
int32_t contact_find_by_number(const wchar_t* number);
