// The account: [Account] to the engine's record, the apply's meaning, the password's keeping.
#include "app/core/account_rules.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "app/core/app_names.h"
#include "app/core/secrets.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "app/core/text_utf.h"

// Shared by the functions below and zero at start. An empty unsaved_password means the stored
// password is the one in use, and a null store means password_save uses password_protect_store.
static struct {
    wchar_t unsaved_password[ACCOUNT_PASSWORD_UNITS];
    password_store_fn store;
} account;

// Rows are indexed by account_field_index, so their order must match that enum and the ID_ADV_*
// controls. Port and Expires have null text so their edit default comes from number, and list and
// check rows carry only a number.
static const account_field fields_table[ACCOUNT_FIELD_COUNT] = {
    {L"DisplayName", ID_ADV_DISPLAY_NAME, FIELD_EDIT, L"", 0},
    {L"Username", ID_ADV_USERNAME, FIELD_EDIT, L"", 0},
    {L"AuthId", ID_ADV_AUTH_ID, FIELD_EDIT, L"", 0},
    {L"Password", ID_ADV_PASSWORD, FIELD_SECRET, L"", 0},
    {L"Extension", ID_ADV_EXTENSION, FIELD_EDIT, L"", 0},
    {L"Domain", ID_ADV_DOMAIN, FIELD_EDIT, default_sip_domain, 0},
    {L"Port", ID_ADV_PORT, FIELD_EDIT, nullptr, ACCOUNT_PORT_DEFAULT},
    {L"Transport", ID_ADV_TRANSPORT, FIELD_LIST, nullptr, TRANSPORT_UDP},
    {L"Dtmf", ID_ADV_DTMF, FIELD_LIST, nullptr, DTMF_RFC2833},
    {L"Codecs", ID_ADV_CODECS, FIELD_LIST, nullptr, CODEC_PROFILE_ALAW},
    {L"Proxy", ID_ADV_PROXY, FIELD_EDIT, L"", 0},
    {L"Stun", ID_ADV_STUN, FIELD_EDIT, L"", 0},
    {L"VoicemailCode", ID_ADV_VOICEMAIL_CODE, FIELD_EDIT, L"", 0},
    {L"ParkCode", ID_ADV_PARK_CODE, FIELD_EDIT, account_park_code_default, 0},
    {L"PickupCode", ID_ADV_PICKUP_CODE, FIELD_EDIT, account_pickup_code_default, 0},
    {L"Srtp", ID_ADV_SRTP, FIELD_LIST, nullptr, SRTP_OFF},
    {L"Expires", ID_ADV_EXPIRES, FIELD_EDIT, nullptr, ACCOUNT_EXPIRES_DEFAULT},
    {L"PublicAddress", ID_ADV_PUBLIC_ADDRESS, FIELD_CHECK, nullptr, ACCOUNT_PUBLIC_ADDRESS_DEFAULT},
    {L"ServerOnly", ID_ADV_SERVER_ONLY, FIELD_CHECK, nullptr, ACCOUNT_SERVER_ONLY_DEFAULT},
};

const account_field* account_field_at(int32_t index)
{
    // A negative or too-large index gives null instead of reading past the table.
    return index >= 0 && index < ACCOUNT_FIELD_COUNT ? &fields_table[index] : nullptr;
}

// An edit's default as the page shows it: its text, or its number written out.
static void field_default_text(const account_field* field, wchar_t* out, int32_t units)
{
    // A null text means a numeric default: a number of 3600, for instance, is written as the text
    // "3600".
    if (field->text)
        text_copy(field->text, -1, out, units);
    else
        _snwprintf(out, (size_t)units, L"%d", field->number);
    // _snwprintf leaves no terminator when the text fills the buffer, so the last unit is forced
    // to 0 in both branches. units must be at least 1.
    out[units - 1] = 0;
}

// A field's stored text, its default when the key is absent.
static void field_read_text(int32_t index, wchar_t* out, int32_t units)
{
    // Only numeric defaults need this buffer; a text default is passed to ini_read_text as it is.
    wchar_t fallback[SETTINGS_INT_TEXT];
    const wchar_t* text = fields_table[index].text;
    if (!text) {
        field_default_text(&fields_table[index], fallback, SETTINGS_INT_TEXT);
        text = fallback;
    }
    ini_read_text(L"Account", fields_table[index].key, text, out, units);
}

// A field's stored number, its default when the key is absent.
static int32_t field_read_int(int32_t index)
{
    return ini_read_int(L"Account", fields_table[index].key, fields_table[index].number);
}

int32_t password_fits(const wchar_t* password)
{
    char bytes[ACCOUNT_PASSWORD_MAX_BYTES + 1];
    // The buffer is one byte larger than the limit, so a 127-byte password and its terminator
    // convert whole. TEXT_WHOLE then means nothing was cut.
    const int32_t cut = text_to_utf8(password, bytes, sizeof bytes);
    // The converted bytes are a clear copy of the secret, so they are zeroed before the result is
    // returned.
    SecureZeroMemory(bytes, sizeof bytes);
    return cut == TEXT_WHOLE;
}

void account_domain_text(const wchar_t* domain, int32_t port, int32_t transport, char* out,
                         int32_t out_size)
{
    wchar_t host[ACCOUNT_FIELD_UNITS];
    // Trimming works on a local copy so the caller's text is never changed.
    text_copy(domain, -1, host, ACCOUNT_FIELD_UNITS);
    trim_spaces(host);
    if (!host[0])
        text_copy(default_sip_domain, -1, host, ACCOUNT_FIELD_UNITS);
    const int32_t usual = transport == TRANSPORT_TLS ? 5061 : 5060;
    // Sized for the host plus ':' and the port's digits.
    wchar_t full[ACCOUNT_FIELD_UNITS + SETTINGS_INT_TEXT];
    // Any host that already holds ':' is taken as it is. With UDP, "pbx.test" and port 5080 give
    // "pbx.test:5080", port 5060 gives "pbx.test", and "pbx.test:5070" stays unchanged whatever
    // the port.
    if (port <= 0 || wcschr(host, L':') || port == usual)
        text_copy(host, -1, full, ACCOUNT_FIELD_UNITS);
    else
        _snwprintf(full, sizeof full / sizeof full[0], L"%ls:%d", host, port);
    text_to_utf8(full, out, out_size);
}

static void read_utf8(int32_t index, char* out, int32_t out_size)
{
    // Holds the field's stored text, or its default when the key is absent, before the UTF-8
    // conversion into out.
    wchar_t text[ACCOUNT_FIELD_UNITS];
    field_read_text(index, text, ACCOUNT_FIELD_UNITS);
    text_to_utf8(text, out, out_size);
}

// The password in use: the in-memory one, else the stored one. Returns 1 when there is one
// that fits the engine's record, 0 when there is none, -1 when it is too long.
static int32_t password_in_use(char* out, int32_t out_size)
{
    wchar_t stored[ACCOUNT_FIELD_UNITS];
    const wchar_t* password = account.unsaved_password;
    if (!password[0]) {
        password_load(stored, ACCOUNT_FIELD_UNITS);
        password = stored;
    }
    int32_t result = 0;
    // An empty password leaves out untouched and gives 0. One whose UTF-8 form would be cut gives
    // -1.
    if (password[0])
        result = text_to_utf8(password, out, out_size) == TEXT_WHOLE ? 1 : -1;
    // Zeroed whether or not password_load filled it, so no clear copy of the stored password stays
    // on the stack.
    SecureZeroMemory(stored, sizeof stored);
    // A cut password is wiped from out so no partial secret is left in the engine's record.
    if (result < 0)
        SecureZeroMemory(out, (size_t)out_size);
    return result;
}

int32_t account_config_build(account_config* cfg, int32_t* codec_profile)
{
    // Zeroing first keeps every string empty that is not written, including the password slot when
    // none is found.
    memset(cfg, 0, sizeof *cfg);
    read_utf8(ACCOUNT_DISPLAY_NAME_FIELD, cfg->display_name, sizeof cfg->display_name);
    read_utf8(ACCOUNT_USERNAME_FIELD, cfg->username, sizeof cfg->username);
    read_utf8(ACCOUNT_AUTH_ID_FIELD, cfg->auth_id, sizeof cfg->auth_id);
    // The password's result is kept aside and judged only at the end, so the rest of the record is
    // filled in every outcome.
    const int32_t password = password_in_use(cfg->password, sizeof cfg->password);

    wchar_t domain[ACCOUNT_FIELD_UNITS];
    field_read_text(ACCOUNT_DOMAIN_FIELD, domain, ACCOUNT_FIELD_UNITS);
    // Transport is read before the domain text is made because it chooses which usual port is left
    // out.
    cfg->transport = field_read_int(ACCOUNT_TRANSPORT_FIELD);
    const int32_t port = field_read_int(ACCOUNT_PORT_FIELD);
    account_domain_text(domain, port, cfg->transport, cfg->domain, sizeof cfg->domain);
    read_utf8(ACCOUNT_PROXY_FIELD, cfg->proxy, sizeof cfg->proxy);
    read_utf8(ACCOUNT_STUN_FIELD, cfg->stun, sizeof cfg->stun);
    cfg->dtmf = field_read_int(ACCOUNT_DTMF_FIELD);
    cfg->srtp = field_read_int(ACCOUNT_SRTP_FIELD);
    cfg->expires = field_read_int(ACCOUNT_EXPIRES_FIELD);
    cfg->public_address = field_read_int(ACCOUNT_PUBLIC_ADDRESS_FIELD);
    cfg->server_only = field_read_int(ACCOUNT_SERVER_ONLY_FIELD);
    *codec_profile = field_read_int(ACCOUNT_CODECS_FIELD);

    // A too-long password is reported before a missing username is; password_in_use has already
    // wiped the slot.
    if (password < 0)
        return ACCOUNT_PASSWORD_TOO_LONG;
    // A password found without a username is wiped here, so a record that is not ready never
    // carries one.
    if (!cfg->username[0] || password == 0) {
        SecureZeroMemory(cfg->password, sizeof cfg->password);
        return ACCOUNT_NO_CREDENTIALS;
    }
    return ACCOUNT_READY;
}

account_outcome account_outcome_of(int32_t built, int32_t applied, const wchar_t* engine_error)
{
    if (built == ACCOUNT_PASSWORD_TOO_LONG)
        return {1, REG_OFFLINE, L"Offline", nullptr, 0, password_too_long_text};
    if (built != ACCOUNT_READY)
        return {1, REG_OFFLINE, L"Offline", nullptr, 0, nullptr};
    // Any build other than ready has already returned with a removal and offline state, and only a
    // too-long password also sets the sign-in error. Here applied 0 and 1 both mean connecting (1
    // adds the SRTP hint), -4 and -5 have their own texts, and every other value is an account
    // error.
    switch (applied) {
    case 0:
        return {0, REG_CONNECTING, L"Connecting\u2026", nullptr, 0, nullptr};
    case 1:
        return {0, REG_CONNECTING, L"Connecting\u2026",
                L"SRTP needs TLS: switch Transport to TLS. SRTP is off for now.", STATUS_MS,
                nullptr};
    case -4:
        return {0, REG_ERROR, L"TLS unavailable", nullptr, 0, nullptr};
    case -5:
        return {0, REG_ERROR, L"Bad transport setting", nullptr, 0, nullptr};
    default:
        break;
    }
    // The engine's error becomes the status text only when it is not empty. For example, applied
    // -2 with an empty error gives a null status and 0 ms, so the status line is left alone.
    const wchar_t* status = engine_error && engine_error[0] ? engine_error : nullptr;
    return {0, REG_ERROR, L"Account error", status, status ? (int32_t)STATUS_MS_WARNING : 0,
            nullptr};
}

int32_t have_credentials(void)
{
    wchar_t username[ACCOUNT_FIELD_UNITS];
    field_read_text(ACCOUNT_USERNAME_FIELD, username, ACCOUNT_FIELD_UNITS);
    // The username is checked first so no password is loaded or converted when there is none.
    if (!username[0])
        return 0;
    // Sized like the engine's record plus a terminator, so the same too-long rule holds as in
    // account_config_build.
    char password[ACCOUNT_PASSWORD_MAX_BYTES + 1];
    const int32_t found = password_in_use(password, sizeof password);
    SecureZeroMemory(password, sizeof password);
    return found == 1;
}

const wchar_t* unsaved_password(void)
{
    return account.unsaved_password;
}

void unsaved_password_wipe(void)
{
    // The whole buffer is zeroed, not just the first unit, so no character of the old password
    // remains.
    SecureZeroMemory(account.unsaved_password, sizeof account.unsaved_password);
}

int32_t password_save(const wchar_t* password, int32_t remember)
{
    // Checked before any write, so a refused password leaves the file, Remember and the in-memory
    // copy as they were.
    if (!password_fits(password))
        return PASSWORD_TOO_LONG;
    // The caller's text may be the in-memory password itself: copy it before the wipe.
    wchar_t copy[ACCOUNT_PASSWORD_UNITS];
    // Each UTF-16 unit takes at least one UTF-8 byte, so a password that fits has at most 127
    // units and the 128-unit copy never cuts it.
    text_copy(password, -1, copy, ACCOUNT_PASSWORD_UNITS);
    password = copy;
    int32_t result = PASSWORD_SAVED;
    // Wiped before storing, so with Remember on and a store that succeeds no clear copy stays in
    // memory.
    unsaved_password_wipe();
    if (remember) {
        // A failed protection leaves the value empty in the file, so the old password is
        // not used again; the new one lives on in memory for this run.
        password_store_fn store = account.store ? account.store : password_protect_store;
        // A non-zero result from the store is a failure, and the password is then held in memory
        // for this run.
        if (store(password) != 0) {
            text_copy(password, -1, account.unsaved_password, ACCOUNT_PASSWORD_UNITS);
            result = PASSWORD_MEMORY_ONLY;
        }
    } else {
        // With Remember off the file's value is emptied, so an earlier protected password is not
        // loaded again.
        ini_write_text(L"Account", L"Password", L"");
        text_copy(password, -1, account.unsaved_password, ACCOUNT_PASSWORD_UNITS);
    }
    SecureZeroMemory(copy, sizeof copy);
    // Remember is written for every accepted password, whichever branch ran.
    ini_write_int(L"Account", L"Remember", remember);
    return result;
}

void password_store_use(password_store_fn store)
{
    // Passing null makes password_save use password_protect_store again.
    account.store = store;
}

void password_forget(void)
{
    // Both the file and memory are cleared, so neither password remains in use.
    ini_write_text(L"Account", L"Password", L"");
    unsaved_password_wipe();
}

sign_in_outcome sign_in_store(const wchar_t* username, const wchar_t* password, int32_t remember)
{
    // A buffer of ACCOUNT_PASSWORD_UNITS caps the username at 127 characters before it is cleaned.
    wchar_t name[ACCOUNT_PASSWORD_UNITS];
    text_copy(username, -1, name, ACCOUNT_PASSWORD_UNITS);
    field_clean(name);
    // Focus goes to the username edit when the name is empty, else to the password edit.
    if (!name[0] || !password || !password[0])
        return {0, L"Type your username and password.",
                name[0] ? ID_SIGNIN_PASSWORD_EDIT : ID_SIGNIN_USERNAME_EDIT, nullptr, 0};
    // A refused password writes nothing, not even the username.
    if (!password_fits(password))
        return {0, password_too_long_text, ID_SIGNIN_PASSWORD_EDIT, password_too_long_text,
                STATUS_MS};

    ini_write_text(L"Account", L"Username", name);
    wchar_t domain[ACCOUNT_PASSWORD_UNITS];
    // Domain is read with an empty default, so an absent key and an empty one both lead to writing
    // default_sip_domain.
    ini_read_text(L"Account", L"Domain", L"", domain, ACCOUNT_PASSWORD_UNITS);
    if (!domain[0])
        ini_write_text(L"Account", L"Domain", default_sip_domain);
    // A memory-only save still signs in, but it shows the not-saved warning instead of the
    // signing-in status.
    if (password_save(password, remember) == PASSWORD_MEMORY_ONLY)
        return {1, L"", 0, password_not_saved_text, STATUS_MS_WARNING};
    return {1, L"", 0, L"Signing in\u2026", STATUS_MS};
}

int32_t account_page_store(const account_page_fields* fields)
{
    // Checked before the loop so a too-long password returns before any field is written. A check
    // made only inside the loop would leave the fields before it stored.
    if (!password_fits(fields->text[ACCOUNT_PASSWORD_FIELD]))
        return PASSWORD_TOO_LONG;
    int32_t result = PASSWORD_SAVED;
    for (int32_t i = 0; i < ACCOUNT_FIELD_COUNT; i++) {
        const wchar_t* key = fields_table[i].key;
        wchar_t text[ACCOUNT_FIELD_UNITS];
        switch (fields_table[i].kind) {
        case FIELD_SECRET:
            // The stored Remember, or its default when absent, decides how the page's password is
            // kept, so this page never changes that choice.
            result = password_save(fields->text[i],
                                   ini_read_int(L"Account", L"Remember", ACCOUNT_REMEMBER_DEFAULT));
            continue;
        case FIELD_LIST:
            // No selection (-1) is stored as index 0.
            ini_write_int(L"Account", key, fields->choice[i] < 0 ? 0 : fields->choice[i]);
            continue;
        case FIELD_CHECK:
            // Any non-zero choice is stored as 1.
            ini_write_int(L"Account", key, fields->choice[i] ? 1 : 0);
            continue;
        default:
            // Cleaned in a local copy because the caller's fields are const.
            text_copy(fields->text[i], -1, text, ACCOUNT_FIELD_UNITS);
            if (i == ACCOUNT_DOMAIN_FIELD)
                domain_field_clean(text, ACCOUNT_FIELD_UNITS);
            else
                field_clean(text);
            ini_write_text(L"Account", key, text);
        }
    }
    return result;
}

void account_field_load(account_page_fields* fields, int32_t index)
{
    if (index < 0 || index >= ACCOUNT_FIELD_COUNT)
        return;
    wchar_t* text = fields->text[index];
    // Both slots are cleared first, so each kind leaves the other slot empty or 0.
    text[0] = 0;
    fields->choice[index] = 0;
    switch (fields_table[index].kind) {
    case FIELD_SECRET:
        // The password kept in memory only (signed in without Remember) is the one in use.
        if (account.unsaved_password[0])
            text_copy(account.unsaved_password, -1, text, ACCOUNT_FIELD_UNITS);
        else
            password_load(text, ACCOUNT_FIELD_UNITS);
        break;
    case FIELD_LIST:
        fields->choice[index] = field_read_int(index);
        break;
    case FIELD_CHECK:
        // A stored value such as 5 becomes 1, so a check box only ever gets 0 or 1.
        fields->choice[index] = field_read_int(index) != 0;
        break;
    default:
        field_read_text(index, text, ACCOUNT_FIELD_UNITS);
    }
}

void account_page_load(account_page_fields* fields)
{
    for (int32_t i = 0; i < ACCOUNT_FIELD_COUNT; i++)
        account_field_load(fields, i);
}

void account_page_defaults(account_page_fields* fields)
{
    // Starts at Domain, so Display name, Username, Auth id, Password and Extension keep what the
    // page holds, and the password row is never reached.
    for (int32_t i = ACCOUNT_DOMAIN_FIELD; i < ACCOUNT_FIELD_COUNT; i++) {
        const account_field* field = &fields_table[i];
        fields->text[i][0] = 0;
        fields->choice[i] = 0;
        // Only edits take text, with a numeric default written out. Lists and check boxes take the
        // number as their choice.
        if (field->kind == FIELD_EDIT)
            field_default_text(field, fields->text[i], ACCOUNT_FIELD_UNITS);
        else
            fields->choice[i] = field->number;
    }
}

int32_t password_edit_decide(const password_edit_look* look)
{
    // Staying in view leaves the edit alone. Coming into view puts back a kept text rather than
    // filling, so what the user typed wins over the password in use.
    if (look->in_view) {
        if (look->was_in_view)
            return PASSWORD_EDIT_LEAVE;
        return look->kept ? PASSWORD_EDIT_PUT_BACK : PASSWORD_EDIT_FILL;
    }
    // A text put back still differs from the password in use, so a second interruption
    // keeps it again.
    if (look->was_in_view && look->changed)
        return PASSWORD_EDIT_KEEP_AND_EMPTY;
    // Every other out-of-view case empties the edit, including a page that stays hidden. For
    // example, was_in_view 1 and changed 0 give EMPTY, and a text kept earlier stays kept.
    return PASSWORD_EDIT_EMPTY;
}
