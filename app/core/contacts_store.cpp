// The contact table, its file and the lookup of a contact by phone number.
#include "app/core/contacts_store.h"

#include <string.h>
#include <wchar.h>

#include "app/core/data_folder.h"
#include "app/core/settings.h"
#include "app/core/text_file.h"
#include "app/core/text_utf.h"
#include "numbers/phone_number.h"

enum { CONTACT_FIELDS = 3, NUMBER_UTF8_SIZE = 128 };

struct contacts_table {
    contact_entry entries[CONTACT_MAX];
    int32_t count;
};

static struct {
    contact_entry entries[CONTACT_MAX];
    int32_t count;
    int32_t unread;   // contacts.txt may hold contacts not read yet: never written over
    int32_t pending;  // a change the file lacks
} contacts;

// The file as read again while it was unread, before it becomes the table.
static contacts_table reread;

// Copies a field into the table, keeping the one-record-a-line rule of the file.
static void field_store(wchar_t* out, const wchar_t* text)
{
    text_copy(text, -1, out, CONTACT_TEXT_UNITS);
    text_field_clean(out);
}

// The texts may be the entry's own (a contact updated with its own name and number), so
// the new entry is made apart and then put in place.
static void entry_fill(contact_entry* e, const wchar_t* name, const wchar_t* number,
                       int32_t speed_key)
{
    contact_entry made;
    memset(&made, 0, sizeof made);
    field_store(made.name, name);
    field_store(made.number, number);
    made.speed_key = speed_key;
    *e = made;
}

int32_t contact_count(void)
{
    return contacts.count;
}

const contact_entry* contact_get(int32_t index)
{
    if (index < 0 || index >= contacts.count)
        return NULL;
    return &contacts.entries[index];
}

int32_t contact_add(const wchar_t* name, const wchar_t* number, int32_t speed_key)
{
    if (contacts.count >= CONTACT_MAX)
        return -1;
    entry_fill(&contacts.entries[contacts.count], name, number, speed_key);
    contacts.pending = 1;
    return contacts.count++;
}

int32_t contact_update(int32_t index, const wchar_t* name, const wchar_t* number,
                       int32_t speed_key)
{
    if (index < 0 || index >= contacts.count)
        return -1;
    entry_fill(&contacts.entries[index], name, number, speed_key);
    contacts.pending = 1;
    return 0;
}

int32_t contact_delete(int32_t index)
{
    if (index < 0 || index >= contacts.count)
        return -1;
    memmove(&contacts.entries[index], &contacts.entries[index + 1],
            (size_t)(contacts.count - index - 1) * sizeof(contact_entry));
    contacts.count--;
    contacts.pending = 1;
    return 0;
}

int32_t contacts_save(void)
{
    if (contacts_reread() != 0)
        return CONTACTS_ERR_UNREAD;
    wchar_t path[APP_PATH_UNITS];
    if (data_file_path(data_file_contacts, path, APP_PATH_UNITS) != 0)
        return TEXT_FILE_ERR_OPEN;
    text_file_writer writer;
    if (text_file_begin(&writer, path) != 0)
        return TEXT_FILE_ERR_OPEN;
    for (int32_t i = 0; i < contacts.count; i++) {
        const contact_entry* e = &contacts.entries[i];
        wchar_t line[2 * CONTACT_TEXT_UNITS + 16];
        _snwprintf(line, sizeof line / sizeof line[0], L"%ls|%ls|%d", e->name, e->number,
                   (int)e->speed_key);
        line[sizeof line / sizeof line[0] - 1] = 0;
        text_file_write_line(&writer, line);
    }
    int32_t r = text_file_commit(&writer);
    if (r == 0)
        contacts.pending = 0;
    return r;
}

static int32_t contacts_line_read(void* context, wchar_t* line)
{
    contacts_table* table = (contacts_table*)context;
    wchar_t* fields[CONTACT_FIELDS];
    int32_t n = text_fields_split(line, fields, CONTACT_FIELDS);
    if (n < 2)
        return 0;
    contact_entry* e = &table->entries[table->count];
    memset(e, 0, sizeof *e);
    text_copy(fields[0], -1, e->name, CONTACT_TEXT_UNITS);
    text_copy(fields[1], -1, e->number, CONTACT_TEXT_UNITS);
    if (n >= 3) {
        int64_t key = text_field_int(fields[2]);
        e->speed_key = key >= 0 && key <= 9 ? (int32_t)key : 0;
    }
    table->count++;
    return table->count >= CONTACT_MAX;
}

// Fills `table` from contacts.txt: 0 when it was read whole or the data folder holds no such
// file (no entries; so when no path fits), or the reader's error with `table` empty.
static int32_t contacts_file_read(contacts_table* table)
{
    table->count = 0;
    wchar_t path[APP_PATH_UNITS];
    if (data_file_path(data_file_contacts, path, APP_PATH_UNITS) != 0)
        return 0;
    int32_t r = text_file_read_lines(path, contacts_line_read, table);
    if (r == TEXT_FILE_ERR_MISSING)
        return 0;
    if (r != 0)
        table->count = 0;
    return r;
}

int32_t contacts_load(void)
{
    int32_t r = contacts_file_read(&reread);
    memcpy(contacts.entries, reread.entries, (size_t)reread.count * sizeof(contact_entry));
    contacts.count = reread.count;
    contacts.unread = r != 0;
    contacts.pending = 0;
    return r;
}

int32_t contacts_unread(void)
{
    return contacts.unread;
}

int32_t contacts_pending(void)
{
    return contacts.pending;
}

static int32_t table_find_by_number(const contact_entry* entries, int32_t count,
                                    const wchar_t* number);

int32_t contacts_reread(void)
{
    if (!contacts.unread)
        return 0;
    if (contacts_file_read(&reread) != 0)
        return CONTACTS_ERR_UNREAD;
    // The table's callers change nothing while the file is unread (this answer refuses
    // them), so the file's contacts are the whole list.
    memcpy(contacts.entries, reread.entries, (size_t)reread.count * sizeof(contact_entry));
    contacts.count = reread.count;
    contacts.unread = 0;
    return 0;
}

const wchar_t* contacts_save_text(int32_t saved)
{
    if (saved == 0)
        return NULL;
    if (saved == CONTACTS_ERR_UNREAD)
        return L"Could not read contacts.txt, so it was left as is.";
    return L"Could not save contacts.txt. Next change retries.";
}

int32_t contact_find_exact(const wchar_t* name, const wchar_t* number)
{
    for (int32_t i = 0; name && number && i < contacts.count; i++)
        if (wcscmp(contacts.entries[i].name, name) == 0
            && wcscmp(contacts.entries[i].number, number) == 0)
            return i;
    return -1;
}

int32_t contact_find_by_number(const wchar_t* number)
{
    return table_find_by_number(contacts.entries, contacts.count, number);
}

static int32_t table_find_by_number(const contact_entry* entries, int32_t count,
                                    const wchar_t* number)
{
    char utf8[NUMBER_UTF8_SIZE];
    char key[PHONE_KEY_SIZE];
    text_to_utf8(number, utf8, NUMBER_UTF8_SIZE);
    phone_number_key(utf8, key, PHONE_KEY_SIZE);
    for (int32_t i = 0; i < count; i++) {
        const contact_entry* e = &entries[i];
        if (!key[0]) {
            if (number && wcscmp(e->number, number) == 0)
                return i;
            continue;
        }
        char other_utf8[NUMBER_UTF8_SIZE];
        char other_key[PHONE_KEY_SIZE];
        text_to_utf8(e->number, other_utf8, NUMBER_UTF8_SIZE);
        phone_number_key(other_utf8, other_key, PHONE_KEY_SIZE);
        if (strcmp(key, other_key) == 0)
            return i;
    }
    return -1;
}
