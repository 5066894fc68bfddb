// Fuzzes contacts_csv_parse over an exactly sized, unterminated copy of the input (a read
// past the length is caught), with and without a skipped counter. Every row handed on
// must carry a clean name and a canonical number, and the counts must agree.

#include "numbers/contacts_csv.h"
#include "numbers/phone_number.h"
#include "fuzz_utf8_check.h"

#include <stdlib.h>
#include <string.h>

struct fuzz_rows {
    int32_t calls;
    bool input_utf8;
};

static void fuzz_row_check(const char* name, const char* number, void* context)
{
    fuzz_rows* rows = (fuzz_rows*)context;
    size_t name_length = strlen(name);
    if (name_length < 1 || name_length > CSV_NAME_MAX) abort();
    for (size_t i = 0; i < name_length; ++i) {
        unsigned char c = (unsigned char)name[i];
        if (c < 0x20 || c == 0x7F || c == '|') abort();
    }
    if (name[name_length - 1] == ' ' || name[name_length - 1] == '\t') abort();
    // Cutting a name never leaves half a character behind, as long as the file was UTF-8.
    if (rows->input_utf8 && !fuzz_utf8_valid_n(name, name_length)) abort();

    char again[PHONE_NUMBER_SIZE];
    int32_t length = phone_number_normalize(number, again, sizeof again);
    if (length < 1 || strcmp(again, number) != 0) abort();
    rows->calls++;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20) return 0;
    char* text = (char*)malloc(size > 0 ? size : 1);
    memcpy(text, data, size);

    int32_t lines = 1;
    for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';

    bool input_utf8 = fuzz_utf8_valid_n((const char*)data, size);
    fuzz_rows counted = {0, input_utf8};
    int32_t skipped = -1;
    int32_t handed = contacts_csv_parse(text, (int32_t)size, 5000, fuzz_row_check, &counted, &skipped);
    if (handed != counted.calls || skipped < 0 || handed + skipped > lines) abort();

    fuzz_rows limited = {0, input_utf8};
    int32_t limit = size > 0 ? data[0] % 4 : 0;
    int32_t limited_skipped = -1;
    int32_t limited_handed = contacts_csv_parse(text, (int32_t)size, limit, fuzz_row_check, &limited,
                                                &limited_skipped);
    if (limited_handed != limited.calls || limited_handed + limited_skipped > limit) abort();

    fuzz_rows uncounted = {0, input_utf8};
    int32_t uncounted_handed = contacts_csv_parse(text, (int32_t)size, 5000, fuzz_row_check, &uncounted, nullptr);
    if (uncounted_handed != handed) abort();

    free(text);
    return 0;
}
