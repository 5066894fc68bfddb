// Engine start-up and shut-down, codec priorities, and the status texts.
#include <stdio.h>
#include <string.h>

#include "engine/engine_internal.h"
#include "engine/engine_tls_roots.h"

#define ENGINE_DEFAULT_USER_AGENT "Nuv Phone/1.0.3"

static struct {
    engine_event_sink event_sink;
    int started;
    int no_audio;
    int transport_ids[3];
    int tls_roots_loaded; // the TLS listener has the trusted roots
    pj_pool_t *pool;
    char last_error_text[ENGINE_TEXT_SIZE];
    char last_warning_text[ENGINE_TEXT_SIZE];
    char version_text[64];
} eng = {nullptr, 0, 0, {-1, -1, -1}, 0, nullptr, "", "", ""};

void engine_copy_pj_str(char *dst, int size, const pj_str_t *src)
{
    if (!src || !src->ptr) {
        engine_copy_bytes(dst, size, "", 0);
        return;
    }
    engine_copy_bytes(dst, size, src->ptr, src->slen < 0 ? strlen(src->ptr) : (size_t)src->slen);
}

int engine_is_started(void) { return eng.started; }
int engine_is_no_audio(void) { return eng.no_audio; }
pj_pool_t *engine_pool(void) { return eng.pool; }

int engine_transport_id(int transport)
{
    if (transport < 0 || transport > 2)
        return -1;
    return eng.transport_ids[transport];
}

void engine_emit(const engine_event *ev)
{
    if (eng.event_sink)
        eng.event_sink(ev);
}

void engine_set_error_text(const char *text) { engine_copy_text(eng.last_error_text, ENGINE_TEXT_SIZE, text); }
void engine_clear_error(void) { eng.last_error_text[0] = 0; }
void engine_set_warning(const char *text) { engine_copy_text(eng.last_warning_text, ENGINE_TEXT_SIZE, text); }
const char *engine_last_error(void) { return eng.last_error_text; }
const char *engine_last_warning(void) { return eng.last_warning_text; }

void engine_set_error(const char *what, int status)
{
    char reason[200];
    pj_strerror(status, reason, sizeof reason);
    snprintf(eng.last_error_text, ENGINE_TEXT_SIZE, "%s: %s (status %d)", what ? what : "", reason,
             status);
    PJ_LOG(1, (ENGINE_LOG_SENDER, "%s", eng.last_error_text));
}

const char *engine_version_text(void)
{
    snprintf(eng.version_text, sizeof eng.version_text, "Nuv Phone 1.0.3 (PJSIP %s)", pj_get_version());
    return eng.version_text;
}

int engine_have_audio(void)
{
    return pjmedia_aud_dev_count() != 0 ? 1 : 0;
}

static pj_status_t codec_priority(const char *name, int priority)
{
    pj_str_t id = pj_str((char *)name);
    return pjsua_codec_set_priority(&id, (pj_uint8_t)priority);
}

int engine_set_codec_profile(unsigned int profile)
{
    // Priorities of A-law, u-law, G.722 and GSM for each profile.
    static const int table[3][4] = {{250, 249, 248, 200}, {249, 250, 248, 200}, {248, 247, 250, 200}};
    static const char *const names[4] = {"PCMA/8000", "PCMU/8000", "G722/16000", "GSM/8000"};
    if (!eng.started)
        return 0;
    if (profile > 2)
        profile = 0;
    pj_status_t st = PJ_SUCCESS;
    for (int i = 0; i < 4; i++)
        st = codec_priority(names[i], table[profile][i]);
    return st;
}

// The stack's configuration of the transports: an ephemeral port, and for TLS the server's
// certificate always verified; with_roots hands OpenSSL, which never reads the Windows
// certificate store, the store's trusted roots.
static void transport_config(pjsua_transport_config *tcfg, int tls, int with_roots)
{
    pjsua_transport_config_default(tcfg);
    tcfg->port = 0;
    if (tls) {
        tcfg->tls_setting.verify_server = PJ_TRUE;
        if (with_roots)
            engine_tls_roots_apply(&tcfg->tls_setting);
    }
}

// The TLS listener starts without the roots: reading the Windows store is most of the
// start-up's time (under Wine, a quarter of a second), and the stack reads the roots only
// when it makes a connection. Without roots every server fails verification, so nothing is
// trusted before engine_tls_roots_ready has run.
static void create_transports(void)
{
    static const pjsip_transport_type_e types[3] = {PJSIP_TRANSPORT_UDP, PJSIP_TRANSPORT_TCP,
                                                    PJSIP_TRANSPORT_TLS};
    for (int i = 0; i < 3; i++) {
        pjsua_transport_config tcfg;
        transport_config(&tcfg, types[i] == PJSIP_TRANSPORT_TLS, 0);
        pjsua_transport_id id = -1;
        if (pjsua_transport_create(types[i], &tcfg, &id) != PJ_SUCCESS)
            id = -1;
        eng.transport_ids[i] = id;
    }
}

int engine_tls_roots_ready(void)
{
    if (!eng.started || eng.tls_roots_loaded)
        return eng.transport_ids[TRANSPORT_TLS];
    eng.tls_roots_loaded = 1;
    int old_id = eng.transport_ids[TRANSPORT_TLS];
    if (old_id == -1)
        return -1;
    // The listener keeps its own copy of the settings: it is replaced by one with the roots.
    // Nothing uses it yet, as no account has been on TLS.
    pjsua_transport_config tcfg;
    transport_config(&tcfg, 1, 1);
    pjsua_transport_close(old_id, PJ_FALSE);
    pjsua_transport_id id = -1;
    if (pjsua_transport_create(PJSIP_TRANSPORT_TLS, &tcfg, &id) != PJ_SUCCESS)
        id = -1;
    eng.transport_ids[TRANSPORT_TLS] = id;
    return id;
}

int engine_init(engine_event_sink sink, int null_audio, int log_level, const char *log_path,
                const char *user_agent)
{
    eng.event_sink = sink;
    // The log opens before the stack is created, so that the creation's own lines reach it
    // rather than the console; without a file the stack stays as quiet as asked.
    int have_path = log_path && log_path[0];
    int log_open = have_path && engine_log_start(log_path) == 0;
    pj_log_set_level(log_open ? 5 : log_level);
    if (log_open)
        pj_log_set_log_func(engine_log_write);
    if (pjsua_create() != PJ_SUCCESS)
        return -1;

    pjsua_config cfg;
    pjsua_config_default(&cfg);
    cfg.max_calls = ENGINE_MAX_CALLS;
    cfg.user_agent = pj_str((char *)(user_agent ? user_agent : ENGINE_DEFAULT_USER_AGENT));
    cfg.cb.on_call_state = engine_on_call_state;
    cfg.cb.on_incoming_call = engine_on_incoming_call;
    cfg.cb.on_call_media_state = engine_on_call_media_state;
    cfg.cb.on_dtmf_digit2 = engine_on_dtmf_digit;
    cfg.cb.on_call_transfer_request2 = engine_on_call_transfer_request;
    cfg.cb.on_call_transfer_status = engine_on_call_transfer_status;
    cfg.cb.on_reg_state2 = engine_on_reg_state;
    cfg.cb.on_reg_started2 = engine_on_reg_started;
    cfg.cb.on_transport_state = engine_on_transport_state;

    pjsua_logging_config log_cfg;
    pjsua_logging_config_default(&log_cfg);
    log_cfg.level = have_path ? 5 : log_level;
    log_cfg.console_level = log_open ? 5 : log_level;
    if (log_open)
        log_cfg.cb = engine_log_write;

    pjsua_media_config media_cfg;
    pjsua_media_config_default(&media_cfg);
    media_cfg.no_vad = PJ_TRUE;
    media_cfg.ec_tail_len = 200;

    if (pjsua_init(&cfg, &log_cfg, &media_cfg) != PJ_SUCCESS)
        return -2;

    eng.pool = pjsua_pool_create("nuv", 512, 512);
    if (!eng.pool)
        return -2;
    engine_saved_account_reset(1);
    if (engine_guard_start(eng.pool) != 0)
        return -2;

    create_transports();

    if (pjsua_start() != PJ_SUCCESS)
        return -3;
    eng.started = 1;

    if (null_audio || pjmedia_aud_dev_count() == 0) {
        pjsua_set_null_snd_dev();
        eng.no_audio = 1;
    }
    engine_sound_read_env();

    engine_set_codec_profile(CODEC_PROFILE_ALAW);
    static const char *const unused[] = {"speex", "iLBC", "L16"};
    for (const char *name : unused)
        codec_priority(name, 0);
    return 0;
}

int engine_shutdown(void)
{
    if (!eng.started)
        return 0;
    engine_audio_test_stop();
    pjsua_call_hangup_all();
    engine_account_remove();
    pj_status_t st = pjsua_destroy();
    eng.started = 0;
    eng.no_audio = 0;
    eng.pool = nullptr;
    for (int &id : eng.transport_ids)
        id = -1;
    eng.tls_roots_loaded = 0;
    engine_guard_stop();
    engine_sound_reset();
    // Nothing of the account outlives the stack.
    engine_saved_account_reset(1);
    engine_log_close();
    return st;
}
