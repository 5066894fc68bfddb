// Fuzzes engine_parse_name_addr with a terminated copy of the input. The outputs are exactly
// as large as the parser may write; each result must be a terminated piece of the input and
// the returned length the number's.

#include "engine/engine.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static bool piece_of(const char* text, size_t text_len, const char* piece)
{
    size_t n = strlen(piece);
    return n == 0 || memmem(text, text_len, piece, n) != nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* text = (char*)malloc(size + 1);
    memcpy(text, data, size);
    text[size] = '\0';
    size_t text_len = strlen(text);
    char* name = (char*)malloc(128);
    char* number = (char*)malloc(256);

    int length = engine_parse_name_addr(text, name, number);
    if (memchr(name, 0, 128) == nullptr || memchr(number, 0, 256) == nullptr) abort();
    if (length != (int)strlen(number)) abort();
    if (!piece_of(text, text_len, name) || !piece_of(text, text_len, number)) abort();

    free(number);
    free(name);
    free(text);
    return 0;
}
