// The pure steps of applying an account, kept apart so that they can be tested alone.
#pragma once

#include "engine/engine.h"

// Cleans the record in place: every text ends at its last byte at the latest; the domain
// loses leading blanks, a "sips:" or "sip:" prefix and everything from the first ";",
// blank, "/" or ">"; the proxy loses surrounding blanks.
void engine_account_clean(account_config *cfg);
// What applying a cleaned record will do before the stack is asked: 0 go on; -5 transport
// outside 0-2; -2 username or domain empty; -4 TLS asked for but tls_available is 0.
int engine_account_decide(const account_config *cleaned, int tls_available);
// The account's identity: "\"Name\" <sip:user@domain>" (quotes and backslashes in the
// name quoted) or "<sip:user@domain>" without a name. out_size 1024 holds the longest.
void engine_account_identity(const account_config *cfg, char *out, int out_size);
