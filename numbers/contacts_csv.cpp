// CSV contact parser: delimiter choice, record reading with quoted sections, header
// detection, and the cleaning of each row's name and number.

#include "numbers/contacts_csv.h"

#include "numbers/phone_number.h"

#include <string.h>

// One record as read: at most CSV_FIELDS_MAX fields of at most CSV_FIELD_MAX bytes each.
// A field that had more bytes keeps its first CSV_FIELD_MAX and is marked overflowed.
struct csv_record {
    char fields[CSV_FIELDS_MAX][CSV_FIELD_MAX + 1];
    int32_t lengths[CSV_FIELDS_MAX];
    bool overflowed[CSV_FIELDS_MAX];
    int32_t count;
};

static void csv_field_start(csv_record* record)
{
    int32_t f = record->count++;
    record->lengths[f] = 0;
    record->overflowed[f] = false;
    record->fields[f][0] = '\0';
}

static void csv_field_append(csv_record* record, unsigned char c)
{
    int32_t f = record->count - 1;
    if (record->lengths[f] >= CSV_FIELD_MAX) {
        record->overflowed[f] = true;
        return;
    }
    record->fields[f][record->lengths[f]++] = (char)c;
    record->fields[f][record->lengths[f]] = '\0';
}

// Reads one record starting at `pos`; returns the position after it (after its line feed,
// or `length`).
static int32_t csv_record_read(const unsigned char* data, int32_t length, int32_t pos,
                               unsigned char delimiter, csv_record* record)
{
    record->count = 0;
    csv_field_start(record);
    bool field_fresh = true;

    while (pos < length) {
        unsigned char c = data[pos++];
        if (c == '"' && field_fresh) {
            field_fresh = false;
            while (pos < length) {
                c = data[pos++];
                if (c == '"') {
                    if (pos < length && data[pos] == '"') {
                        ++pos;
                    } else {
                        break;
                    }
                }
                csv_field_append(record, c);
            }
            continue;
        }
        if (c == delimiter) {
            if (record->count == CSV_FIELDS_MAX) {
                while (pos < length && data[pos++] != '\n') {
                }
                return pos;
            }
            csv_field_start(record);
            field_fresh = true;
            continue;
        }
        if (c == '\n') return pos;
        if (c == '\r') continue;
        field_fresh = false;
        csv_field_append(record, c);
    }
    return pos;
}

static unsigned char csv_delimiter_choose(const unsigned char* data, int32_t length, int32_t pos)
{
    int32_t commas = 0, semicolons = 0, tabs = 0;
    for (; pos < length && data[pos] != '\n'; ++pos) {
        if (data[pos] == ',') ++commas;
        else if (data[pos] == ';') ++semicolons;
        else if (data[pos] == '\t') ++tabs;
    }
    if (tabs > commas && tabs > semicolons) return '\t';
    if (semicolons > commas) return ';';
    return ',';
}

// Whether the lower-cased `text` of `length` bytes holds `word` (lower case).
static bool csv_contains(const char* text, int32_t length, const char* word)
{
    int32_t word_length = (int32_t)strlen(word);
    for (int32_t i = 0; i + word_length <= length; ++i) {
        if (memcmp(text + i, word, (size_t)word_length) == 0) return true;
    }
    return false;
}

// Looks for the name and number columns in the first record. Returns true, with both
// columns set, when the record names both; otherwise leaves the columns alone.
static bool csv_header_detect(const csv_record* record, int32_t* name_column, int32_t* number_column)
{
    int32_t name = -1, number = -1;
    for (int32_t f = 0; f < record->count; ++f) {
        char lower[CSV_FIELD_MAX + 1];
        int32_t length = record->lengths[f];
        for (int32_t i = 0; i < length; ++i) {
            char c = record->fields[f][i];
            lower[i] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
        }
        if (name < 0 && (csv_contains(lower, length, "name") ||
                         (length == 7 && memcmp(lower, "contact", 7) == 0))) {
            name = f;
            continue;
        }
        if (number < 0 && (csv_contains(lower, length, "number") || csv_contains(lower, length, "phone") ||
                           csv_contains(lower, length, "mobile") || csv_contains(lower, length, "tel") ||
                           csv_contains(lower, length, "cell"))) {
            number = f;
        }
    }
    if (name < 0 || number < 0) return false;
    *name_column = name;
    *number_column = number;
    return true;
}

// Bytes in a UTF-8 sequence announced by its lead byte; 1 for anything else.
static int32_t csv_utf8_sequence_length(unsigned char lead)
{
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Cleans a name field into `name` (CSV_NAME_MAX + 1 bytes); returns its length, maybe 0.
static int32_t csv_name_clean(const char* field, int32_t field_length, char* name)
{
    int32_t i = 0;
    while (i < field_length && (field[i] == ' ' || field[i] == '\t')) ++i;

    int32_t n = 0;
    for (; i < field_length && n < CSV_NAME_MAX; ++i) {
        unsigned char c = (unsigned char)field[i];
        if (c < 0x20 || c == 0x7F || c == '|') continue;
        name[n++] = (char)c;
    }

    // A cut inside a multi-byte character drops that character whole.
    int32_t lead = n - 1;
    while (lead >= 0 && ((unsigned char)name[lead] & 0xC0) == 0x80) --lead;
    if (lead >= 0 && n - lead < csv_utf8_sequence_length((unsigned char)name[lead])) n = lead;

    while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\t')) --n;
    name[n] = '\0';
    return n;
}

// Puts the canonical number of the record's number field into `number`; false when the
// field is not a whole number. A field that overflowed or holds a NUL byte was not read
// whole, and what is left of it could still pass as a shorter, wrong number.
static bool csv_number_take(const csv_record* record, int32_t column, char* number)
{
    if (record->overflowed[column]) return false;
    if ((int32_t)strlen(record->fields[column]) != record->lengths[column]) return false;
    return phone_number_normalize(record->fields[column], number, PHONE_NUMBER_SIZE) > 0;
}

int32_t contacts_csv_parse(const char* data, int32_t length, int32_t row_limit,
                           csv_contact_callback callback, void* context, int32_t* skipped)
{
    if (skipped != nullptr) *skipped = 0;
    if (data == nullptr || length <= 0 || callback == nullptr) return 0;

    const unsigned char* bytes = (const unsigned char*)data;
    int32_t pos = 0;
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) pos = 3;

    unsigned char delimiter = csv_delimiter_choose(bytes, length, pos);
    int32_t name_column = 0, number_column = 1;
    int32_t handed = 0;
    bool first = true;
    csv_record record;

    while (pos < length) {
        int32_t done = handed + (skipped != nullptr ? *skipped : 0);
        if (done >= row_limit) break;

        pos = csv_record_read(bytes, length, pos, delimiter, &record);
        if (first) {
            first = false;
            if (csv_header_detect(&record, &name_column, &number_column)) continue;
        }
        if (record.count == 1 && record.lengths[0] == 0) continue;

        int32_t needed = (name_column > number_column ? name_column : number_column) + 1;
        char number[PHONE_NUMBER_SIZE];
        if (record.count < needed || !csv_number_take(&record, number_column, number)) {
            if (skipped != nullptr) ++*skipped;
            continue;
        }

        char name[CSV_NAME_MAX + 1];
        if (csv_name_clean(record.fields[name_column], record.lengths[name_column], name) == 0) {
            memcpy(name, number, sizeof number);
        }
        callback(name, number, context);
        ++handed;
    }
    return handed;
}
