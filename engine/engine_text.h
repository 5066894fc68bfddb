// The engine's bounded text copies, without any stack type, so that the text parsers can
// also be built natively for fuzzing.
#pragma once

#include <stddef.h>

// Copies the first n bytes of src (not NUL-terminated) into dst (size bytes), cut to fit.
void engine_copy_bytes(char *dst, int size, const char *src, size_t n);
// Copies src into dst (size bytes) cut at a byte boundary; src may be null.
void engine_copy_text(char *dst, int size, const char *src);
