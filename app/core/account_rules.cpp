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

static struct {
    wchar_t unsaved_password[ACCOUNT_PASSWORD_UNITS];
    password_store_fn store;
} account;

static const wchar_t* const field_keys[ACCOUNT_FIELD_COUNT] = {
    L"DisplayName", L"Username", L"AuthId", L"Password", L"Extension", L"Domain", L"Port",
    L"Transport", L"Dtmf", L"Codecs", L"Proxy", L"Stun", L"VoicemailCode", L"ParkCode",
    L"PickupCode", L"Srtp", L"Expires", L"PublicAddress", L"ServerOnly"};

static const int32_t field_kinds[ACCOUNT_FIELD_COUNT] = {
    FIELD_EDIT, FIELD_EDIT, FIELD_EDIT, FIELD_SECRET, FIELD_EDIT, FIELD_EDIT, FIELD_EDIT,
    FIELD_LIST, FIELD_LIST, FIELD_LIST, FIELD_EDIT, FIELD_EDIT, FIELD_EDIT, FIELD_EDIT,
    FIELD_EDIT, FIELD_LIST, FIELD_EDIT, FIELD_CHECK, FIELD_CHECK};

const wchar_t* account_field_key(int32_t index)
{
    return index >= 0 && index < ACCOUNT_FIELD_COUNT ? field_keys[index] : nullptr;
}

int32_t account_field_kind_of(int32_t index)
{
    return index >= 0 && index < ACCOUNT_FIELD_COUNT ? field_kinds[index] : FIELD_EDIT;
}

int32_t password_fits(const wchar_t* password)
{
    char bytes[ACCOUNT_PASSWORD_MAX_BYTES + 1];
    const int32_t cut = text_to_utf8(password, bytes, sizeof bytes);
    SecureZeroMemory(bytes, sizeof bytes);
    return cut == TEXT_WHOLE;
}

void account_domain_text(const wchar_t* domain, int32_t port, int32_t transport, char* out,
                         int32_t out_size)
{
    wchar_t host[ACCOUNT_FIELD_UNITS];
    text_copy(domain, -1, host, ACCOUNT_FIELD_UNITS);
    trim_spaces(host);
    if (!host[0])
        text_copy(default_sip_domain, -1, host, ACCOUNT_FIELD_UNITS);
    const int32_t usual = transport == TRANSPORT_TLS ? 5061 : 5060;
    wchar_t full[ACCOUNT_FIELD_UNITS + SETTINGS_INT_TEXT];
    if (port <= 0 || wcschr(host, L':') || port == usual)
        text_copy(host, -1, full, ACCOUNT_FIELD_UNITS);
    else
        _snwprintf(full, sizeof full / sizeof full[0], L"%ls:%d", host, port);
    text_to_utf8(full, out, out_size);
}

static void read_utf8(const wchar_t* key, char* out, int32_t out_size)
{
    wchar_t text[ACCOUNT_FIELD_UNITS];
    ini_read_text(L"Account", key, L"", text, ACCOUNT_FIELD_UNITS);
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
    if (password[0])
        result = text_to_utf8(password, out, out_size) == TEXT_WHOLE ? 1 : -1;
    SecureZeroMemory(stored, sizeof stored);
    if (result < 0)
        SecureZeroMemory(out, (size_t)out_size);
    return result;
}

int32_t account_config_build(account_config* cfg, int32_t* codec_profile)
{
    memset(cfg, 0, sizeof *cfg);
    read_utf8(L"DisplayName", cfg->display_name, sizeof cfg->display_name);
    read_utf8(L"Username", cfg->username, sizeof cfg->username);
    read_utf8(L"AuthId", cfg->auth_id, sizeof cfg->auth_id);
    const int32_t password = password_in_use(cfg->password, sizeof cfg->password);

    wchar_t domain[ACCOUNT_FIELD_UNITS];
    ini_read_text(L"Account", L"Domain", default_sip_domain, domain, ACCOUNT_FIELD_UNITS);
    cfg->transport = ini_read_int(L"Account", L"Transport", TRANSPORT_UDP);
    const int32_t port = ini_read_int(L"Account", L"Port", ACCOUNT_PORT_DEFAULT);
    account_domain_text(domain, port, cfg->transport, cfg->domain, sizeof cfg->domain);
    read_utf8(L"Proxy", cfg->proxy, sizeof cfg->proxy);
    read_utf8(L"Stun", cfg->stun, sizeof cfg->stun);
    cfg->dtmf = ini_read_int(L"Account", L"Dtmf", DTMF_RFC2833);
    cfg->srtp = ini_read_int(L"Account", L"Srtp", SRTP_OFF);
    cfg->expires = ini_read_int(L"Account", L"Expires", ACCOUNT_EXPIRES_DEFAULT);
    cfg->public_address =
        ini_read_int(L"Account", L"PublicAddress", ACCOUNT_PUBLIC_ADDRESS_DEFAULT);
    cfg->server_only = ini_read_int(L"Account", L"ServerOnly", ACCOUNT_SERVER_ONLY_DEFAULT);
    *codec_profile = ini_read_int(L"Account", L"Codecs", CODEC_PROFILE_ALAW);

    if (password < 0)
        return ACCOUNT_PASSWORD_TOO_LONG;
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
    const wchar_t* status = engine_error && engine_error[0] ? engine_error : nullptr;
    return {0, REG_ERROR, L"Account error", status, status ? (int32_t)STATUS_MS_WARNING : 0,
            nullptr};
}

int32_t have_credentials(void)
{
    wchar_t username[ACCOUNT_FIELD_UNITS];
    ini_read_text(L"Account", L"Username", L"", username, ACCOUNT_FIELD_UNITS);
    if (!username[0])
        return 0;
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
    SecureZeroMemory(account.unsaved_password, sizeof account.unsaved_password);
}

int32_t password_save(const wchar_t* password, int32_t remember)
{
    if (!password_fits(password))
        return PASSWORD_TOO_LONG;
    // The caller's text may be the in-memory password itself: copy it before the wipe.
    wchar_t copy[ACCOUNT_PASSWORD_UNITS];
    text_copy(password, -1, copy, ACCOUNT_PASSWORD_UNITS);
    password = copy;
    int32_t result = PASSWORD_SAVED;
    unsaved_password_wipe();
    if (remember) {
        // A failed protection leaves the value empty in the file, so the old password is
        // not used again; the new one lives on in memory for this run.
        password_store_fn store = account.store ? account.store : password_protect_store;
        if (store(password) != 0) {
            text_copy(password, -1, account.unsaved_password, ACCOUNT_PASSWORD_UNITS);
            result = PASSWORD_MEMORY_ONLY;
        }
    } else {
        ini_write_text(L"Account", L"Password", L"");
        text_copy(password, -1, account.unsaved_password, ACCOUNT_PASSWORD_UNITS);
    }
    SecureZeroMemory(copy, sizeof copy);
    ini_write_int(L"Account", L"Remember", remember);
    return result;
}

void password_store_use(password_store_fn store)
{
    account.store = store;
}

void password_forget(void)
{
    ini_write_text(L"Account", L"Password", L"");
    unsaved_password_wipe();
}

sign_in_outcome sign_in_store(const wchar_t* username, const wchar_t* password, int32_t remember)
{
    wchar_t name[ACCOUNT_PASSWORD_UNITS];
    text_copy(username, -1, name, ACCOUNT_PASSWORD_UNITS);
    field_clean(name);
    if (!name[0] || !password || !password[0])
        return {0, L"Type your username and password.",
                name[0] ? ID_SIGNIN_PASSWORD_EDIT : ID_SIGNIN_USERNAME_EDIT, nullptr, 0};
    if (!password_fits(password))
        return {0, password_too_long_text, ID_SIGNIN_PASSWORD_EDIT, password_too_long_text,
                STATUS_MS};

    ini_write_text(L"Account", L"Username", name);
    wchar_t domain[ACCOUNT_PASSWORD_UNITS];
    ini_read_text(L"Account", L"Domain", L"", domain, ACCOUNT_PASSWORD_UNITS);
    if (!domain[0])
        ini_write_text(L"Account", L"Domain", default_sip_domain);
    if (password_save(password, remember) == PASSWORD_MEMORY_ONLY)
        return {1, L"", 0, password_not_saved_text, STATUS_MS_WARNING};
    return {1, L"", 0, L"Signing in\u2026", STATUS_MS};
}

int32_t account_page_store(const account_page_fields* fields)
{
    if (!password_fits(fields->text[ACCOUNT_PASSWORD_FIELD]))
        return PASSWORD_TOO_LONG;
    int32_t result = PASSWORD_SAVED;
    for (int32_t i = 0; i < ACCOUNT_FIELD_COUNT; i++) {
        wchar_t text[ACCOUNT_FIELD_UNITS];
        switch (field_kinds[i]) {
        case FIELD_SECRET:
            result = password_save(fields->text[i],
                                   ini_read_int(L"Account", L"Remember", ACCOUNT_REMEMBER_DEFAULT));
            continue;
        case FIELD_LIST:
            ini_write_int(L"Account", field_keys[i], fields->choice[i] < 0 ? 0 : fields->choice[i]);
            continue;
        case FIELD_CHECK:
            ini_write_int(L"Account", field_keys[i], fields->choice[i] ? 1 : 0);
            continue;
        default:
            text_copy(fields->text[i], -1, text, ACCOUNT_FIELD_UNITS);
            if (i == ACCOUNT_DOMAIN_FIELD)
                domain_field_clean(text, ACCOUNT_FIELD_UNITS);
            else
                field_clean(text);
            ini_write_text(L"Account", field_keys[i], text);
        }
    }
    return result;
}

void account_page_defaults(account_page_fields* fields)
{
    static const struct {
        int32_t index;
        const wchar_t* text;
        int32_t choice;
    } defaults[] = {
        {ACCOUNT_DOMAIN_FIELD, default_sip_domain, 0},
        {6, L"5060", 0},
        {7, L"", 0},
        {8, L"", 0},
        {9, L"", 0},
        {10, L"", 0},
        {11, L"", 0},
        {12, L"", 0},
        {13, account_park_code_default, 0},
        {14, account_pickup_code_default, 0},
        {15, L"", 0},
        {16, L"300", 0},
        {17, L"", 1},
        {18, L"", 1},
    };
    for (const auto& d : defaults) {
        text_copy(d.text, -1, fields->text[d.index], ACCOUNT_FIELD_UNITS);
        fields->choice[d.index] = d.choice;
    }
}
