// Conversion between the program's UTF-16 texts and the UTF-8 of files, the engine and the
// bridge, into fixed buffers, cut at a character boundary and telling the caller when it cut.
#pragma once

#include <stdint.h>

enum {
    TEXT_WHOLE = 0,     // the whole text fitted
    TEXT_CUT = 1,       // the text was cut to fit; what was written is still valid text
    TEXT_BAD_ARGS = -1  // null output or a size below 1: nothing written
};

// Writes `text` (NUL-terminated UTF-16, null reads as empty) to `out` as NUL-terminated
// UTF-8 of at most out_size - 1 bytes, never splitting a character. A lone surrogate
// becomes U+FFFD. Returns TEXT_WHOLE, TEXT_CUT or TEXT_BAD_ARGS. Any thread.
int32_t text_to_utf8(const wchar_t* text, char* out, int32_t out_size);

// Writes `length` bytes of UTF-8 (or up to the NUL when `length` is negative; a NUL byte
// always ends the text; null reads as empty) to `out` as NUL-terminated UTF-16 of at most
// out_units - 1 units, never splitting a surrogate pair. Each byte that does not belong to
// a valid sequence becomes U+FFFD. Returns TEXT_WHOLE, TEXT_CUT or TEXT_BAD_ARGS. Any thread.
int32_t text_from_utf8(const char* text, int32_t length, wchar_t* out, int32_t out_units);

// Decodes one character from the `length` bytes at `s` (length >= 1) into *code_point and
// returns the bytes it used (1 to 4). A byte that does not start a valid sequence (overlong,
// surrogate, above U+10FFFF, truncated) uses 1 byte and gives U+FFFD. Any thread.
int32_t text_utf8_decode(const unsigned char* s, int32_t length, uint32_t* code_point);

// Copies `length` units of `text` (or up to the NUL when `length` is negative; null reads as
// empty) to `out`, NUL-terminated, cut to out_units - 1 units without splitting a surrogate
// pair. Returns TEXT_WHOLE, TEXT_CUT or TEXT_BAD_ARGS. Any thread.
int32_t text_copy(const wchar_t* text, int32_t length, wchar_t* out, int32_t out_units);

// Formats like _snwprintf into out, cut as text_copy cuts (never inside a surrogate pair).
void text_format(wchar_t* out, int32_t out_units, const wchar_t* format, ...);
