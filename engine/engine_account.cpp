// The one SIP account: cleaning the record, deciding whether it can be applied, building
// the stack's account configuration, and adding, modifying or removing the account.
#include <windows.h>
#include <bcrypt.h>
#include <stdio.h>
#include <string.h>

#include "engine/engine_internal.h"
#include "engine/engine_account.h"

#define CONTACT_KEY_NAME "nuv-key"
#define CONTACT_KEY_BYTES 16

static struct {
    account_config saved; // cleaned copy of the last record accepted; no password once applied
    int account_id;
    // While the UI thread modifies the account: its thread id, and whether the stack started
    // a registration inside the modification.
    volatile DWORD modifying_thread;
    volatile int started_in_modify;
    // ";nuv-key=<32 hex digits>": made at the first apply and kept for the run, since a new
    // value makes the stack un-register the old Contact first.
    char contact_key[64];
    int contact_key_tried;
} acc = {{}, -1, 0, 0, {}, 0};

const account_config *engine_saved_account(void) { return &acc.saved; }
int engine_server_only(void) { return acc.saved.server_only; }
int engine_account_id(void) { return acc.account_id; }

void engine_saved_account_reset(int server_only)
{
    pj_bzero(&acc.saved, sizeof acc.saved);
    acc.saved.server_only = server_only;
}

const char *engine_contact_key(void) { return acc.contact_key; }

// Makes the Contact's secret parameter from the system's random source, once.
static void contact_key_make(void)
{
    if (acc.contact_key_tried)
        return;
    acc.contact_key_tried = 1;
    unsigned char bytes[CONTACT_KEY_BYTES];
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        PJ_LOG(1, (ENGINE_LOG_SENDER, "No random source: calls are never auto-answered in this run"));
        return;
    }
    int n = snprintf(acc.contact_key, sizeof acc.contact_key, ";%s=", CONTACT_KEY_NAME);
    for (unsigned i = 0; i < sizeof bytes; i++)
        n += snprintf(acc.contact_key + n, sizeof acc.contact_key - (size_t)n, "%02x", bytes[i]);
    SecureZeroMemory(bytes, sizeof bytes);
}

int engine_request_to_our_contact(pjsip_rx_data *rdata)
{
    const char *key = acc.contact_key;
    if (!key[0] || !rdata || !rdata->msg_info.msg || rdata->msg_info.msg->type != PJSIP_REQUEST_MSG)
        return 0;
    pjsip_uri *uri = rdata->msg_info.msg->line.req.uri;
    if (!uri || (!PJSIP_URI_SCHEME_IS_SIP(uri) && !PJSIP_URI_SCHEME_IS_SIPS(uri)))
        return 0;
    const pjsip_sip_uri *sip = (const pjsip_sip_uri *)pjsip_uri_get_uri(uri);
    pj_str_t name = pj_str((char *)CONTACT_KEY_NAME);
    const pjsip_param *p = pjsip_param_cfind(&sip->other_param, &name);
    if (!p)
        return 0;
    const char *want = key + strlen(CONTACT_KEY_NAME) + 2; // after ";nuv-key="
    return p->value.slen == (pj_ssize_t)strlen(want) && memcmp(p->value.ptr, want, (size_t)p->value.slen) == 0;
}

const char *engine_transport_suffix(int transport)
{
    if (transport == TRANSPORT_TCP)
        return ";transport=tcp";
    if (transport == TRANSPORT_TLS)
        return ";transport=tls";
    return "";
}

void engine_account_clean(account_config *cfg)
{
    // Every text is used as a C string from here on, whatever the caller left in it.
    cfg->display_name[sizeof cfg->display_name - 1] = 0;
    cfg->username[sizeof cfg->username - 1] = 0;
    cfg->auth_id[sizeof cfg->auth_id - 1] = 0;
    cfg->password[sizeof cfg->password - 1] = 0;
    cfg->stun[sizeof cfg->stun - 1] = 0;
    char *d = cfg->domain;
    d[sizeof cfg->domain - 1] = 0;
    char *p = d + strspn(d, " \t");
    if (strncmp(p, "sips:", 5) == 0)
        p += 5;
    else if (strncmp(p, "sip:", 4) == 0)
        p += 4;
    memmove(d, p, strlen(p) + 1);
    d[strcspn(d, "; \t/>")] = 0;

    char *x = cfg->proxy;
    x[sizeof cfg->proxy - 1] = 0;
    p = x + strspn(x, " \t");
    memmove(x, p, strlen(p) + 1);
    size_t n = strlen(x);
    while (n > 0 && (x[n - 1] == ' ' || x[n - 1] == '\t'))
        x[--n] = 0;
}

int engine_account_decide(const account_config *cleaned, int tls_available)
{
    if ((unsigned)cleaned->transport > 2)
        return -5;
    if (!cleaned->username[0] || !cleaned->domain[0])
        return -2;
    if (cleaned->transport == TRANSPORT_TLS && !tls_available)
        return -4;
    return 0;
}

void engine_account_identity(const account_config *cfg, char *out, int out_size)
{
    if (!cfg->display_name[0]) {
        snprintf(out, (size_t)out_size, "<sip:%s@%s>", cfg->username, cfg->domain);
        return;
    }
    // A quote or backslash in the name would end the quoted string early: quote them.
    char name[2 * sizeof cfg->display_name];
    size_t j = 0;
    for (size_t i = 0; i < sizeof cfg->display_name && cfg->display_name[i]; i++) {
        char c = cfg->display_name[i];
        if (c == '"' || c == '\\')
            name[j++] = '\\';
        name[j++] = c;
    }
    name[j] = 0;
    snprintf(out, (size_t)out_size, "\"%s\" <sip:%s@%s>", name, cfg->username, cfg->domain);
}

// 1 when the stack would read the identity of a cleaned record as another one, or not at
// all: the URI does not parse, or its user part is not the user name as typed (an escape
// decoded, a ":" taken as the start of a password). When an account is modified the stack
// keeps the decoded user part and prints it unescaped into the REGISTER's Contact; a Contact
// it then cannot parse ends the program on the stack's assertion instead of failing the
// apply. A user part that reads back as typed prints back as typed.
static int identity_refused(const account_config *cfg)
{
    char id[1024];
    engine_account_identity(cfg, id, sizeof id);
    pj_pool_t *pool = pjsua_pool_create("identity", 1024, 1024);
    if (!pool)
        return 1;
    int refused = 1;
    pjsip_uri *uri = pjsip_parse_uri(pool, id, strlen(id), PJSIP_PARSE_URI_AS_NAMEADDR);
    if (uri && PJSIP_URI_SCHEME_IS_SIP(uri)) {
        const pjsip_sip_uri *sip = (const pjsip_sip_uri *)pjsip_uri_get_uri(uri);
        size_t len = strlen(cfg->username);
        refused = sip->user.slen != (pj_ssize_t)len || memcmp(sip->user.ptr, cfg->username, len) != 0 ||
                  sip->passwd.slen != 0;
    }
    pj_pool_release(pool);
    return refused;
}

// Fills the stack's configuration from a cleaned record. Returns 1 when SRTP had to be
// switched off because the transport is not TLS, else 0. The strings point into cfg and
// the buffers given.
static int build_acc_config(const account_config *cfg, pjsua_acc_config *ac, char *id, int id_size,
                            char *reg_uri, int reg_size, char *proxy, int proxy_size)
{
    int result = 0;
    const char *suffix = engine_transport_suffix(cfg->transport);
    pjsua_acc_config_default(ac);
    engine_account_identity(cfg, id, id_size);
    ac->id = pj_str(id);
    snprintf(reg_uri, (size_t)reg_size, "sip:%s%s", cfg->domain, suffix);
    ac->reg_uri = pj_str(reg_uri);
    ac->reg_timeout = cfg->expires > 0 ? (unsigned)cfg->expires : 300;
    ac->cred_count = 1;
    ac->cred_info[0].realm = pj_str((char *)"*");
    ac->cred_info[0].scheme = pj_str((char *)"digest");
    ac->cred_info[0].username = pj_str((char *)(cfg->auth_id[0] ? cfg->auth_id : cfg->username));
    ac->cred_info[0].data_type = PJSIP_CRED_DATA_PLAIN_PASSWD;
    ac->cred_info[0].data = pj_str((char *)cfg->password);
    if (cfg->proxy[0]) {
        if (strncmp(cfg->proxy, "sip:", 4) == 0)
            snprintf(proxy, (size_t)proxy_size, "%s", cfg->proxy);
        else
            snprintf(proxy, (size_t)proxy_size, "sip:%s;lr%s", cfg->proxy, suffix);
        ac->proxy_cnt = 1;
        ac->proxy[0] = pj_str(proxy);
    }
    ac->transport_id = engine_transport_id(cfg->transport);
    if (cfg->srtp == SRTP_OFF) {
        ac->use_srtp = PJMEDIA_SRTP_DISABLED;
    } else if (cfg->transport != TRANSPORT_TLS) {
        ac->use_srtp = PJMEDIA_SRTP_DISABLED;
        result = 1;
    } else if (cfg->srtp == SRTP_REQUIRED) {
        ac->use_srtp = PJMEDIA_SRTP_MANDATORY;
    } else if (cfg->srtp == SRTP_OPTIONAL) {
        ac->use_srtp = PJMEDIA_SRTP_OPTIONAL;
    } else {
        ac->use_srtp = PJMEDIA_SRTP_DISABLED;
    }
    ac->srtp_secure_signaling = 1;
    ac->ka_interval = cfg->keepalive_interval > 0 ? (unsigned)cfg->keepalive_interval : 15;
    ac->allow_contact_rewrite = cfg->public_address ? 1 : 0;
    ac->allow_via_rewrite = cfg->public_address ? 1 : 0;
    // Only the REGISTER's Contact carries the secret: the server routes our calls to that
    // URI, and no other party ever sees it (contact_uri_params would go into every INVITE
    // and answer).
    ac->reg_contact_uri_params = pj_str(acc.contact_key);
    // The stack sizes the REGISTER's Contact one byte short when it adds URI parameters and
    // no header parameter (the closing ">" is lost, and the REGISTER refused): a header
    // parameter gives it room. The audio feature tag states what this phone does anyway.
    if (acc.contact_key[0])
        ac->reg_contact_params = pj_str((char *)";audio");
    if (cfg->stun[0]) {
        pj_str_t stun = pj_str((char *)cfg->stun);
        pjsua_update_stun_servers(1, &stun, PJ_FALSE);
        ac->sip_stun_use = PJSUA_STUN_USE_DEFAULT;
        ac->media_stun_use = PJSUA_STUN_USE_DEFAULT;
    } else {
        ac->sip_stun_use = PJSUA_STUN_USE_DISABLED;
        ac->media_stun_use = PJSUA_STUN_USE_DISABLED;
    }
    return result;
}

static void account_delete(void)
{
    if (acc.account_id != -1) {
        pjsua_acc_del(acc.account_id);
        acc.account_id = -1;
    }
}

void engine_on_reg_started(pjsua_acc_id acc_id, pjsua_reg_info *info)
{
    (void)acc_id;
    (void)info;
    if (acc.modifying_thread == GetCurrentThreadId())
        acc.started_in_modify = 1;
}

// Modifies the running account. The stack re-registers by itself when a registration
// setting changed (expiry, credentials, ...); only when it did not is the renewal asked
// for here, so that each apply sends one REGISTER that binds.
static pj_status_t account_modify(const pjsua_acc_config *ac)
{
    acc.started_in_modify = 0;
    acc.modifying_thread = GetCurrentThreadId();
    pj_status_t st = pjsua_acc_modify(acc.account_id, ac);
    acc.modifying_thread = 0;
    if (st == PJ_SUCCESS && !acc.started_in_modify)
        pjsua_acc_set_registration(acc.account_id, PJ_TRUE);
    return st;
}

// Whether applying next over the account applied as saved needs a new account: a change of
// transport, registrar (host or port) or outbound proxy. The stack's modify keeps the route
// set built from the old registrar's Service-Route (a 200 that names none leaves it), and on
// a proxy change it takes the set's tail away, which then holds that Service-Route, not the
// old proxy: calls would still go the old server's way. A new account starts with no route.
static int account_moves(const account_config *saved, const account_config *next)
{
    return next->transport != saved->transport || strcmp(next->domain, saved->domain) != 0 ||
           strcmp(next->proxy, saved->proxy) != 0;
}

// The apply from step 6 on, on the caller's copy; the caller wipes the copy.
static int account_apply_copy(account_config *cfg)
{
    if (cfg->transport == TRANSPORT_TLS)
        engine_tls_roots_ready();
    int decision = engine_account_decide(cfg, engine_transport_id(TRANSPORT_TLS) != -1);
    if (decision == -5 || decision == -4)
        return decision; // the running account, and dialling with it, stay as they are
    if (decision == 0 && identity_refused(cfg)) {
        engine_set_error(acc.account_id != -1 ? "Could not update the SIP account" : "Could not create the SIP account",
                         PJSIP_EINVALIDURI);
        return -3; // as above: nothing is touched
    }
    int moves = account_moves(&acc.saved, cfg);
    memcpy(&acc.saved, cfg, sizeof *cfg);
    SecureZeroMemory(acc.saved.password, sizeof acc.saved.password);
    if (decision == -2) {
        account_delete();
        return -2;
    }

    contact_key_make();
    pjsua_acc_config ac;
    char id[1024], reg_uri[300], proxy[300];
    int result = build_acc_config(cfg, &ac, id, sizeof id, reg_uri, sizeof reg_uri, proxy, sizeof proxy);

    engine_server_addr_reset();
    engine_server_realms_reset();
    engine_server_addr_resolve(cfg->domain);
    engine_server_addr_resolve(cfg->proxy);

    if (acc.account_id != -1 && pjsua_acc_is_valid(acc.account_id) && moves)
        account_delete();
    if (acc.account_id != -1 && pjsua_acc_is_valid(acc.account_id)) {
        pj_status_t st = account_modify(&ac);
        if (st == PJ_SUCCESS)
            return result;
        engine_set_error("Could not update the SIP account", st);
        account_delete();
    }
    pjsua_acc_id new_id = -1;
    pj_status_t st = pjsua_acc_add(&ac, PJ_TRUE, &new_id);
    if (st != PJ_SUCCESS) {
        engine_set_error("Could not create the SIP account", st);
        acc.account_id = -1;
        return -3;
    }
    acc.account_id = new_id;
    return result;
}

int engine_account_apply(const account_config *cfg_in)
{
    if (!engine_is_started() || !cfg_in)
        return -1;
    account_config cfg;
    memcpy(&cfg, cfg_in, sizeof cfg);
    engine_account_clean(&cfg);
    engine_clear_error();
    int result = account_apply_copy(&cfg);
    // The stack keeps its own copy of the credentials; ours goes on every path, with a wipe
    // the optimiser may not remove (the copy is dead once this returns).
    SecureZeroMemory(&cfg, sizeof cfg);
    return result;
}

void engine_account_remove(void)
{
    account_delete();
}

void engine_set_dtmf_mode(int mode)
{
    acc.saved.dtmf = mode;
}
