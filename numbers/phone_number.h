// Phone numbers: the canonical form of a typed or received number, the number inside a
// tel:, sip:, sips: or callto: link, and the digit key by which two numbers match.
// Pure functions over UTF-8 bytes; no state, callable from any thread.
#pragma once

#include <stdint.h>

// A canonical number is 1 to 32 bytes of 0-9, '*' and '#', optionally led by one '+'
// (which counts towards the 32).
enum {
    PHONE_NUMBER_MAX = 32,
    PHONE_NUMBER_SIZE = PHONE_NUMBER_MAX + 1,
    PHONE_KEY_MAX = 63,
    PHONE_KEY_SIZE = PHONE_KEY_MAX + 1,
    PHONE_LINK_MAX = 256
};

// Writes the canonical form of `text` to `out`. Blanks, tabs and ( ) - . / are dropped;
// any other byte, a '+' after the first copied byte, or a number that does not fit in
// min(32, out_size - 1) bytes rejects the text (a number is never cut short).
// Returns the length written (1 to 32), or -1 with `out` set to the empty string.
// A null `out`, an `out_size` of 1 or less, or a null `text` returns -1 and leaves
// `out` untouched. Any thread.
int32_t phone_number_normalize(const char* text, char* out, int32_t out_size);

// Takes the number out of a tel:, sip:, sips: or callto: link (scheme in any letter
// case, leading blanks and double quotes skipped, slashes after the scheme skipped,
// percent escapes decoded, cut at the first , ; ? or @) and normalises it into `out`.
// Returns what phone_number_normalize returns, or -1 for a link longer than 256 bytes,
// an unknown scheme, a broken percent escape or a decoded control byte or double quote.
// The argument checks of phone_number_normalize come first (-1, `out` untouched); after
// them `out` always holds the result or the empty string. Any thread.
int32_t phone_link_parse(const char* link, char* out, int32_t out_size);

// Writes the match key of `text` to `out`: its decimal digits (at most 63), with the
// international forms 0027... and 27 followed by nine digits turned into the national
// form 0..., cut to out_size - 1 bytes. A null `text` gives the empty key; a null `out`
// or an `out_size` of 0 or less does nothing. Any thread.
void phone_number_key(const char* text, char* out, int32_t out_size);
