// The call-history table and its file.
#include "app/core/history_store.h"

#include <string.h>
#include <wchar.h>

#include "app/core/data_folder.h"
#include "app/core/settings.h"
#include "app/core/text_file.h"
#include "app/core/text_utf.h"

enum { HISTORY_FIELDS = 5 };

struct history_table {
    history_entry entries[HISTORY_MAX];
    int32_t count;
};

static struct {
    history_entry entries[HISTORY_MAX];
    int32_t count;
    int32_t unread;        // history.txt may hold calls not read yet: never written over
    int32_t drop_unread;   // cleared while unread: what the file holds is not wanted back
    int32_t pending;       // a change the file lacks
} history;

// The file as read again while it was unread, before it joins the table.
static history_table reread;

// Copies a field into the table, keeping the one-record-a-line rule of the file.
static void field_store(wchar_t* out, const wchar_t* text)
{
    text_copy(text, -1, out, HISTORY_TEXT_UNITS);
    text_field_clean(out);
}

int32_t history_count(void)
{
    return history.count;
}

const history_entry* history_get(int32_t index)
{
    if (index < 0 || index >= history.count)
        return NULL;
    return &history.entries[index];
}

void history_add(const history_entry* entry)
{
    if (!entry)
        return;
    history_entry copy = *entry;
    int32_t kept = history.count < HISTORY_MAX ? history.count : HISTORY_MAX - 1;
    memmove(&history.entries[1], &history.entries[0], (size_t)kept * sizeof(history_entry));
    history_entry* e = &history.entries[0];
    memset(e, 0, sizeof *e);
    e->kind = copy.kind;
    e->time = copy.time;
    e->duration = copy.duration;
    field_store(e->number, copy.number);
    field_store(e->name, copy.name);
    history.count = kept + 1;
    history.pending = 1;
}

void history_clear(void)
{
    history.count = 0;
    history.pending = 1;
    if (history.unread)
        history.drop_unread = 1;
}

int32_t history_unread(void)
{
    return history.unread;
}

int32_t history_pending(void)
{
    return history.pending;
}

const wchar_t* history_save_text(int32_t saved)
{
    if (saved == 0)
        return NULL;
    if (saved == HISTORY_ERR_UNREAD)
        return L"Could not read history.txt, so it was left as is.";
    return L"Could not save history.txt. Next call retries.";
}

static int32_t history_file_read(history_table* table);

// Reads the unread file again and puts its calls after the table's, which ended meanwhile.
// 0 when the table now stands for the whole file; HISTORY_ERR_UNREAD when it still cannot
// be read.
static int32_t history_reread(void)
{
    if (!history.unread)
        return 0;
    if (history_file_read(&reread) != 0)
        return HISTORY_ERR_UNREAD;
    int32_t kept = history.drop_unread ? 0 : reread.count;
    if (kept > HISTORY_MAX - history.count)
        kept = HISTORY_MAX - history.count;
    memcpy(&history.entries[history.count], reread.entries, (size_t)kept * sizeof(history_entry));
    history.count += kept;
    history.unread = 0;
    history.drop_unread = 0;
    return 0;
}

int32_t history_save(void)
{
    if (history_reread() != 0)
        return HISTORY_ERR_UNREAD;
    wchar_t path[APP_PATH_UNITS];
    if (data_file_path(data_file_history, path, APP_PATH_UNITS) != 0)
        return TEXT_FILE_ERR_OPEN;
    text_file_writer writer;
    if (text_file_begin(&writer, path) != 0)
        return TEXT_FILE_ERR_OPEN;
    for (int32_t i = 0; i < history.count; i++) {
        const history_entry* e = &history.entries[i];
        wchar_t line[2 * HISTORY_TEXT_UNITS + 48];
        _snwprintf(line, sizeof line / sizeof line[0], L"%d|%lld|%d|%ls|%ls", (int)e->kind,
                   (long long)e->time, (int)e->duration, e->number, e->name);
        line[sizeof line / sizeof line[0] - 1] = 0;
        text_file_write_line(&writer, line);
    }
    int32_t r = text_file_commit(&writer);
    if (r == 0)
        history.pending = 0;
    return r;
}

static int32_t history_line_read(void* context, wchar_t* line)
{
    history_table* table = (history_table*)context;
    wchar_t* fields[HISTORY_FIELDS];
    int32_t n = text_fields_split(line, fields, HISTORY_FIELDS);
    if (n < 3)
        return 0;
    history_entry* e = &table->entries[table->count];
    memset(e, 0, sizeof *e);
    int64_t kind = text_field_int(fields[0]);
    e->kind = kind == HISTORY_IN || kind == HISTORY_OUT ? (int32_t)kind : HISTORY_MISSED;
    e->time = text_field_int(fields[1]);
    int64_t duration = text_field_int(fields[2]);
    e->duration = duration < 0 ? 0 : duration > INT32_MAX ? INT32_MAX : (int32_t)duration;
    if (n >= 4)
        text_copy(fields[3], -1, e->number, HISTORY_TEXT_UNITS);
    if (n >= 5)
        text_copy(fields[4], -1, e->name, HISTORY_TEXT_UNITS);
    table->count++;
    return table->count >= HISTORY_MAX;
}

// Fills `table` from history.txt: 0 when it was read whole or the data folder holds no such
// file (no entries; so when no path fits), or the reader's error with `table` empty.
static int32_t history_file_read(history_table* table)
{
    table->count = 0;
    wchar_t path[APP_PATH_UNITS];
    if (data_file_path(data_file_history, path, APP_PATH_UNITS) != 0)
        return 0;
    int32_t r = text_file_read_lines(path, history_line_read, table);
    if (r == TEXT_FILE_ERR_MISSING)
        return 0;
    if (r != 0)
        table->count = 0;
    return r;
}

int32_t history_load(void)
{
    history.unread = 0;
    history.drop_unread = 0;
    history.pending = 0;
    int32_t r = history_file_read(&reread);
    memcpy(history.entries, reread.entries, (size_t)reread.count * sizeof(history_entry));
    history.count = reread.count;
    history.unread = r != 0;
    return r;
}
