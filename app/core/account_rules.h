// The one SIP account as [Account] of the settings file holds it: the engine's record built
// from it, what an apply's result means for the account line, the password kept protected
// in the file or only in memory, signing in, the Advanced page's fields, and signing out.
// Reads and writes the settings file; never calls the engine. User-interface thread.
#pragma once

#include <stdint.h>

#include "engine/engine.h"

enum {
    ACCOUNT_PASSWORD_UNITS = 128,     // the in-memory password: at most 127 characters
    ACCOUNT_PASSWORD_MAX_BYTES = 127, // what the engine's record holds, in UTF-8
    ACCOUNT_FIELD_UNITS = 256,        // an Advanced field: at most 255 characters
    ACCOUNT_TEXT_UNITS = 96,          // the account line
    SIGNIN_ERROR_UNITS = 160
};

inline constexpr wchar_t password_too_long_text[] =
    L"That password is too long (at most 127 bytes).";
inline constexpr wchar_t password_not_saved_text[] =
    L"Your password could not be saved on this computer.";

// The 19 fields of [Account] in the order of the Advanced page's controls (1300-1318).
enum account_field_index {
    ACCOUNT_DISPLAY_NAME_FIELD = 0,
    ACCOUNT_USERNAME_FIELD,
    ACCOUNT_AUTH_ID_FIELD,
    ACCOUNT_PASSWORD_FIELD,
    ACCOUNT_EXTENSION_FIELD,
    ACCOUNT_DOMAIN_FIELD,        // the first field that Defaults resets
    ACCOUNT_PORT_FIELD,
    ACCOUNT_TRANSPORT_FIELD,
    ACCOUNT_DTMF_FIELD,
    ACCOUNT_CODECS_FIELD,
    ACCOUNT_PROXY_FIELD,
    ACCOUNT_STUN_FIELD,
    ACCOUNT_VOICEMAIL_CODE_FIELD,
    ACCOUNT_PARK_CODE_FIELD,
    ACCOUNT_PICKUP_CODE_FIELD,
    ACCOUNT_SRTP_FIELD,
    ACCOUNT_EXPIRES_FIELD,
    ACCOUNT_PUBLIC_ADDRESS_FIELD,
    ACCOUNT_SERVER_ONLY_FIELD,
    ACCOUNT_FIELD_COUNT
};
// How a field is shown and stored: an edit's text, a list's selected index, a check box's
// 1 or 0, or the password.
enum account_field_kind { FIELD_EDIT = 0, FIELD_LIST = 1, FIELD_CHECK = 2, FIELD_SECRET = 3 };
// One field: the key in [Account], the Advanced page's control, the kind, and the value an
// absent key stands for, which is also what Defaults puts back. An edit's default is `text`,
// or `number` written out when text is null (Port, Expires); a list's or a check box's is
// `number`.
struct account_field {
    const wchar_t* key;
    int32_t id;
    int32_t kind;
    const wchar_t* text;
    int32_t number;
};
// The row of field `index` (account_field_index), or null outside 0..ACCOUNT_FIELD_COUNT - 1.
// The account, the Advanced page's load, Save & connect and Defaults all read this table.
const account_field* account_field_at(int32_t index);

// 1 when the UTF-8 form of `password` fits ACCOUNT_PASSWORD_MAX_BYTES. A secret is never
// cut: one that does not fit is refused. Any thread.
int32_t password_fits(const wchar_t* password);

// The server as the engine takes it: `domain` trimmed (empty: default_sip_domain), with
// ":<port>" appended unless the port is 0 or less, the domain already holds ':', or the
// port is the transport's usual one (5061 for TLS, 5060 otherwise). UTF-8 cut to
// out_size - 1 bytes. Any thread.
void account_domain_text(const wchar_t* domain, int32_t port, int32_t transport, char* out,
                         int32_t out_size);

enum account_build_result {
    ACCOUNT_READY = 0,             // username and password present: apply it
    ACCOUNT_NO_CREDENTIALS = 1,    // remove the account
    ACCOUNT_PASSWORD_TOO_LONG = 2  // the stored password does not fit: as no credentials
};
// Fills `cfg` from [Account] and the in-memory password (which wins when not empty), and
// *codec_profile from Codecs. Returns an account_build_result; unless ACCOUNT_READY the
// record holds no password. The caller wipes cfg->password after the apply.
int32_t account_config_build(account_config* cfg, int32_t* codec_profile);

// What the account line, the status line and the sign-in page show after an apply.
struct account_outcome {
    int32_t remove;               // 1: engine_account_remove instead of an apply
    int32_t reg_state;            // REG_*
    const wchar_t* account_text;
    const wchar_t* status_text;   // null: the status line is left alone
    int32_t status_ms;
    const wchar_t* signin_error;  // null: the sign-in page's error is left alone
};
// `built` is account_config_build's result; `applied` engine_account_apply's (looked at only
// for ACCOUNT_READY); `engine_error` the engine's last error (may be null or empty).
account_outcome account_outcome_of(int32_t built, int32_t applied, const wchar_t* engine_error);

// 1 when [Account] Username is not empty and a password that fits is at hand (the in-memory
// one, else the stored one).
int32_t have_credentials(void);

// The password kept for this run only (Remember off, or a failed protection); empty when none.
const wchar_t* unsaved_password(void);
// Zeroes the in-memory password.
void unsaved_password_wipe(void);

enum password_save_result {
    PASSWORD_SAVED = 0,          // protected in the file (Remember on) or held in memory (off)
    PASSWORD_MEMORY_ONLY = 1,    // Remember on but the protection failed: the file holds the
                                 // empty value and the password is held in memory
    PASSWORD_TOO_LONG = -1       // refused; nothing written or kept
};
// Remember on: protected into [Account] Password, the in-memory copy zeroed. Remember off:
// the file's value emptied and the password kept in memory. Then [Account] Remember.
int32_t password_save(const wchar_t* password, int32_t remember);
// How password_save protects and stores: password_protect_store unless replaced (null puts
// it back). A store that fails returns non-zero and has left the stored value empty.
typedef int32_t (*password_store_fn)(const wchar_t* password);
void password_store_use(password_store_fn store);
// Empties [Account] Password and zeroes the in-memory password (sign-out, refused sign-in).
void password_forget(void);

// The Sign in button's decision and its writes.
struct sign_in_outcome {
    int32_t signed_in;            // 1: stored; apply, clear the password edit, show the dial page
    const wchar_t* signin_error;  // the sign-in page's error (empty when signed_in)
    int32_t focus_id;             // when not signed_in: the edit that gets the focus
    const wchar_t* status_text;   // null: none
    int32_t status_ms;
};
// `username` is cleaned (at most 127 characters, trimmed, '|' and control characters made
// spaces); `password` is taken as typed. Writes Username, the default Domain when none is
// stored, and the password by password_save, only when both are present and the password fits.
sign_in_outcome sign_in_store(const wchar_t* username, const wchar_t* password, int32_t remember);

// The Advanced page's fields as gathered from the controls: the edits' texts, and for the
// lists (Transport, Dtmf, Codecs, Srtp) and checkboxes (PublicAddress, ServerOnly) `choice`
// (the selected index, -1 for none; 1 checked, 0 not).
struct account_page_fields {
    wchar_t text[ACCOUNT_FIELD_COUNT][ACCOUNT_FIELD_UNITS];
    int32_t choice[ACCOUNT_FIELD_COUNT];
};

// The page's load of field `index` into text[index] and choice[index] of `fields`: an edit's
// stored text (its default when the key is absent), a list's stored index or a check box's
// stored flag as 1 or 0 (their defaults when absent; a list's index is not checked here), the
// password in use (the in-memory one, else the stored one). Other kinds' text is emptied and
// an edit's choice is 0. An index outside the table does nothing.
void account_field_load(account_page_fields* fields, int32_t index);
// Every field by account_field_load.
void account_page_load(account_page_fields* fields);

// Save & connect's writes: every field to [Account] (edits cleaned, an empty Domain made the
// default one; the password through password_save with the stored Remember). Returns a
// password_save_result; PASSWORD_TOO_LONG writes nothing at all.
int32_t account_page_store(const account_page_fields* fields);
// Defaults: the fields from Domain to ServerOnly get the table's defaults as the page's load
// shows them for absent keys (an edit's text with choice 0, a list's or a check box's choice
// with an empty text); the first five are kept. Writes nothing.
void account_page_defaults(account_page_fields* fields);

// The Advanced page's password edit as the page comes into sight or goes out of it: out of
// sight it holds no clear password, and what the user typed there (its text differs from
// what the page filled in) is kept aside meanwhile and put back when the page shows again.
enum password_edit_step {
    PASSWORD_EDIT_LEAVE = 0,          // nothing to do
    PASSWORD_EDIT_FILL = 1,           // the password in use, as the page's load fills it
    PASSWORD_EDIT_PUT_BACK = 2,       // the text kept at a hide; the kept copy is then wiped
    PASSWORD_EDIT_EMPTY = 3,          // emptied; a text kept at an earlier hide stays kept
    PASSWORD_EDIT_KEEP_AND_EMPTY = 4  // the edit's text kept aside, then the edit emptied
};
// What the page saw. Flags are 0 or 1.
struct password_edit_look {
    int32_t in_view;      // the page is in sight now
    int32_t was_in_view;  // it was at the last look
    int32_t changed;      // the edit's text differs from what the page filled in (looked at
                          // only as the page goes out of sight)
    int32_t kept;         // a text kept at an earlier hide waits to be put back
};
// The step for the look: one of PASSWORD_EDIT_*. Any thread.
int32_t password_edit_decide(const password_edit_look* look);
