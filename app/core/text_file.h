// UTF-8 text files of records, one a line: a reader that hands over lines of at most 255
// characters, and a writer that replaces a file whole or not at all. User-interface thread.
#pragma once

#include <stdint.h>

enum {
    TEXT_LINE_MAX = 255,           // a longer line is handed over in pieces of this length
    TEXT_WRITER_BUFFER = 4096,
    TEXT_FILE_ERR_OPEN = -1,       // the file (or the temporary file) could not be opened
    TEXT_FILE_ERR_WRITE = -2,      // a write, the flush or the close failed
    TEXT_FILE_ERR_REPLACE = -3,    // the finished file could not take the old one's place
    TEXT_FILE_ERR_READ = -4,       // a read failed before the end of the file
    TEXT_FILE_ERR_MISSING = -5     // there is no such file in a folder that exists
};

// Called with each line, without its line end (CR LF or LF), in the reader's own buffer,
// which the callback may change (split into fields). Returns non-zero to stop.
typedef int32_t (*text_line_callback)(void* context, wchar_t* line);

// Reads the UTF-8 file at path (a leading byte-order mark skipped, invalid bytes and NUL
// read as U+FFFD) and calls back once per line. A line longer
// than TEXT_LINE_MAX characters comes as several lines of that length and its rest.
// Returns 0 when the file was read to its end (or the callback stopped it),
// TEXT_FILE_ERR_MISSING when its folder exists and holds no such file, TEXT_FILE_ERR_OPEN
// when it cannot be opened for any other reason (another program holds it without sharing,
// access denied, its folder is not there: a drive or share not yet connected), or
// TEXT_FILE_ERR_READ when a read failed midway: the lines before it were handed over, but
// the file was not read whole.
int32_t text_file_read_lines(const wchar_t* path, text_line_callback callback, void* context);

// Splits a record line in place at every '|' into at most max_fields fields, taken by
// position (an empty field stays a field; fields beyond max_fields are dropped). Returns the
// number of fields the line has, at least 1. Any thread.
int32_t text_fields_split(wchar_t* line, wchar_t** fields, int32_t max_fields);
// Reads a field as a decimal integer: leading white space and a sign allowed, reading stops
// at the first other character, no digits give 0, values beyond 64 bits saturate. Any thread.
int64_t text_field_int(const wchar_t* field);
// Replaces each '|' and each character below U+0020 by a space, in place, so that a record
// holding the text stays on one line. Any thread.
void text_field_clean(wchar_t* text);

// Rewriting a file: text_file_begin opens a temporary file beside it, named like it with the
// extension ".tmp" (so its path fits wherever the file's own does); lines are added with
// text_file_write_line; text_file_commit flushes and closes it and moves it over the old
// file. On any failure the old file stays as it was and the temporary file is removed.
struct text_file_writer {
    void* handle;
    int32_t failed;
    int32_t used;
    wchar_t path[260];
    wchar_t temp_path[264];  // room for ".tmp" added to a name without an extension
    char buffer[TEXT_WRITER_BUFFER];
};

// Starts the file with a UTF-8 byte-order mark. Returns 0 or TEXT_FILE_ERR_OPEN (also when
// the path is too long).
int32_t text_file_begin(text_file_writer* writer, const wchar_t* path);
// Starts the file empty, for a file of another encoding written with text_file_write_bytes.
// Returns as text_file_begin.
int32_t text_file_begin_bytes(text_file_writer* writer, const wchar_t* path);
// Adds bytes as they stand. A failure is remembered for commit.
void text_file_write_bytes(text_file_writer* writer, const void* bytes, int32_t count);
// Adds one line (UTF-16, written as UTF-8 and CR LF). A failure is remembered for commit.
void text_file_write_line(text_file_writer* writer, const wchar_t* line);
// Returns 0 when the new file is in place, else TEXT_FILE_ERR_WRITE or TEXT_FILE_ERR_REPLACE.
int32_t text_file_commit(text_file_writer* writer);
