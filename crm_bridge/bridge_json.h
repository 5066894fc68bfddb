// The bridge's JSON: escaping texts for its replies and events, reading string fields and
// command records out of a page's JSON, and the UTF-8 rules that keep every text valid.
#pragma once

#include <stdint.h>

struct crm_command;

// Length (1 to 4) of the well-formed UTF-8 sequence that starts at p, of which avail bytes
// are readable; 0 when the bytes there are not a complete, well-formed sequence.
int crm_bridge_utf8_length(const unsigned char *p, int avail);

// Escapes text into out as the inside of a JSON string: a double quote or backslash gets a
// backslash, a byte below 0x20 becomes a space, each byte that is not part of well-formed
// UTF-8 becomes "?". The copy stops where the next character does not fit, so it never
// ends inside an escape or a UTF-8 sequence. A null or empty text gives "". Any thread.
void crm_bridge_json_escape(const char *text, char *out, int32_t out_size);

// The value of the string field key: the text after the first double quote that follows
// the first quoted occurrence of key, up to the next unescaped double quote (a backslash
// is dropped and the byte after it kept as it is). Cut to whole UTF-8 characters within
// out_size - 1 bytes, with each invalid UTF-8 byte replaced by "?". "" when not found.
// Returns 1 when the value was cut to fit, else 0.
int32_t crm_bridge_json_get_string(const char *json, const char *key, char *out, int32_t out_size);

// Zero-fills command and fills it from the JSON text: "cmd", "number", "crm_ref", "digits"
// as strings and "on" as 1 when the byte after its colon (spaces skipped) is t or 1. A cmd
// longer than its field is cut. Returns 0, or -1 when number, crm_ref or digits did not fit.
int32_t crm_bridge_command_parse(const char *json, crm_command *command);
