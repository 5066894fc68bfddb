// The system's cryptography as the bridge uses it: random bytes for pairing codes and
// tokens, SHA-1 for the WebSocket accept value.
#pragma once

#include <stdint.h>

// Fills out with len bytes from the system's preferred random generator. 0, or -1 when
// the draw fails. Any thread.
int32_t crm_bridge_random(unsigned char *out, int32_t len);

// The 20-byte SHA-1 digest of len bytes at data. 0, or -1 when the system's hash fails.
// Any thread.
int32_t crm_bridge_sha1(const void *data, int32_t len, unsigned char digest[20]);
