// Call control: dial strings to URIs, placing, answering, hanging up, hold, mute, DTMF
// and blind transfer. The stack's call ids (0-3) are the handles.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "engine/engine_internal.h"

// Written by the UI thread and the incoming-call callback, read by the media callback.
static volatile int call_muted[ENGINE_MAX_CALLS];

// The stack asserts (and aborts) on a call id past its table, so every per-call operation
// checks the range itself.
static int call_id_ok(int call_id)
{
    return call_id >= 0 && call_id < ENGINE_MAX_CALLS;
}

void engine_call_mute_clear(int call_id)
{
    if (call_id_ok(call_id))
        call_muted[call_id] = 0;
}

void engine_call_mic_follow(int call_id, int slot)
{
    if (!call_id_ok(call_id) || slot == PJSUA_INVALID_ID)
        return;
    // The user may mute or unmute on the UI thread while a media update on a stack thread
    // wires the call, and a lock around the conference calls could deadlock with the
    // stack's own. Instead the last step always matches the flag: whoever changed the flag
    // applies it afterwards, and this side applies again until the flag it applied is
    // still the flag.
    for (;;) {
        int muted = call_muted[call_id];
        if (muted)
            pjsua_conf_disconnect(0, slot);
        else
            pjsua_conf_connect(0, slot);
        if (call_muted[call_id] == muted)
            return;
    }
}

void engine_call_setting_audio(pjsua_call_setting *setting)
{
    pjsua_call_setting_default(setting);
    setting->vid_cnt = 0;
}

void engine_make_call_uri(const char *dial, char *out, int out_size)
{
    if (!out || out_size <= 0)
        return;
    if (!dial)
        dial = "";
    const account_config *acc = engine_saved_account();
    const char *suffix = engine_transport_suffix(acc->transport);
    if (strncmp(dial, "sip:", 4) == 0 || strncmp(dial, "sips:", 5) == 0) {
        engine_copy_text(out, out_size, dial);
        return;
    }
    if (strchr(dial, '@')) {
        snprintf(out, (size_t)out_size, "sip:%s%s", dial, suffix);
        return;
    }
    char kept[256];
    int nk = 0;
    for (const char *p = dial; *p && nk < 255; p++) {
        unsigned char c = (unsigned char)*p;
        if ((c < 0x80 && isalnum(c)) || strchr("#*+._", c))
            kept[nk++] = (char)c;
    }
    kept[nk] = 0;
    char user[384];
    int nu = 0;
    for (int i = 0; i < nk && nu < 380; i++) {
        if (kept[i] == '#') {
            memcpy(user + nu, "%23", 3);
            nu += 3;
        } else {
            user[nu++] = kept[i];
        }
    }
    user[nu] = 0;
    snprintf(out, (size_t)out_size, "sip:%s@%s%s", user, acc->domain, suffix);
}

// Removes the test tone and the microphone test before a call takes the sound device.
int engine_call_make(const char *dial)
{
    if (!dial || !dial[0]) {
        engine_set_error_text("No number to call");
        return -1;
    }
    int account_id = engine_account_id();
    if (account_id == -1 || !pjsua_acc_is_valid(account_id)) {
        char previous[ENGINE_TEXT_SIZE];
        engine_copy_text(previous, sizeof previous, engine_last_error());
        char text[ENGINE_TEXT_SIZE + 32];
        snprintf(text, sizeof text, "No SIP account is active%s%s", previous[0] ? ". " : "", previous);
        engine_set_error_text(text);
        PJ_LOG(1, (ENGINE_LOG_SENDER, "%s", engine_last_error()));
        return -1;
    }
    char uri[512];
    engine_make_call_uri(dial, uri, sizeof uri);
    pjsua_call_setting setting;
    engine_call_setting_audio(&setting);
    engine_audio_test_stop();
    engine_open_sound_device();

    const char *audio = "default devices";
    if (engine_is_no_audio())
        audio = "none";
    else if (engine_sound_state() == SOUND_NONE)
        audio = "none (fallback)";
    else if (engine_sound_state() == SOUND_SPEAKER_ONLY)
        audio = "speaker only";
    PJ_LOG(3, (ENGINE_LOG_SENDER, "Calling %s (audio: %s)", uri, audio));

    pj_str_t dst = pj_str(uri);
    pjsua_call_id call_id = -1;
    pj_status_t st = pjsua_call_make_call(account_id, &dst, &setting, nullptr, nullptr, &call_id);
    if (st != PJ_SUCCESS) {
        char what[600];
        snprintf(what, sizeof what, "Could not call %s", uri);
        engine_set_error(what, st);
        return -1;
    }
    engine_call_mute_clear(call_id);
    return call_id;
}

static int call_active(int call_id)
{
    return engine_is_started() && call_id_ok(call_id) && pjsua_call_is_active(call_id);
}

int engine_call_answer(int call_id, int code)
{
    // The stack asserts on a code outside 100-699 and the process would abort.
    if (!call_active(call_id) || (code != 0 && (code < 100 || code > 699)))
        return -1;
    if (code >= 300)
        return pjsua_call_hangup(call_id, (unsigned)code, nullptr, nullptr) == PJ_SUCCESS ? 0 : -1;
    pjsua_call_setting setting;
    engine_call_setting_audio(&setting);
    if (code == 0 || code == 200) {
        engine_audio_test_stop();
        engine_open_sound_device();
        code = 200;
    }
    return pjsua_call_answer2(call_id, &setting, (unsigned)code, nullptr, nullptr) == PJ_SUCCESS ? 0 : -1;
}

int engine_call_hangup(int call_id)
{
    if (!call_active(call_id))
        return -1;
    return pjsua_call_hangup(call_id, 0, nullptr, nullptr) == PJ_SUCCESS ? 0 : -1;
}

void engine_call_hangup_all(void)
{
    if (engine_is_started())
        pjsua_call_hangup_all();
}

int engine_call_hold(int call_id, int hold)
{
    if (!call_active(call_id))
        return -1;
    pj_status_t st = hold ? pjsua_call_set_hold(call_id, nullptr)
                          : pjsua_call_reinvite(call_id, PJSUA_CALL_UNHOLD, nullptr);
    if (st != PJ_SUCCESS) {
        // Most often the previous re-INVITE is still open: the call screen says why.
        engine_set_error(hold ? "Could not hold the call" : "Could not resume the call", st);
        return -1;
    }
    return 0;
}

int engine_call_mute(int call_id, int mute)
{
    if (!call_active(call_id))
        return -1;
    call_muted[call_id] = mute ? 1 : 0;
    engine_call_mic_follow(call_id, pjsua_call_get_conf_port(call_id));
    return 0;
}

// Copies digits into out (size bytes) with a-d as A-D. Returns 0, -1 for a byte that is not a
// DTMF digit (with SIP INFO it would go into the body as it is, CR and LF included, and "R"
// would be a hook flash), -2 when they do not fit.
static int dtmf_digits_clean(const char *digits, char *out, int size)
{
    int n = 0;
    for (const char *p = digits; *p; p++) {
        char c = *p;
        if (c >= 'a' && c <= 'd')
            c = (char)(c - 'a' + 'A');
        if (!((c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D')))
            return -1;
        if (n >= size - 1)
            return -2;
        out[n++] = c;
    }
    out[n] = 0;
    return 0;
}

int engine_call_send_dtmf(int call_id, const char *digits)
{
    if (!engine_is_started() || !call_id_ok(call_id) || !pjsua_call_has_media(call_id) || !digits)
        return -1;
    char clean[256];
    int checked = dtmf_digits_clean(digits, clean, sizeof clean);
    if (checked != 0) {
        engine_set_error_text(checked == -1 ? "Not a DTMF digit" : "Too many DTMF digits");
        return -1;
    }
    pjsua_call_send_dtmf_param param;
    pjsua_call_send_dtmf_param_default(&param);
    param.digits = pj_str(clean);
    param.method = engine_saved_account()->dtmf == DTMF_SIP_INFO ? PJSUA_DTMF_METHOD_SIP_INFO
                                                                 : PJSUA_DTMF_METHOD_RFC2833;
    if (pjsua_call_send_dtmf(call_id, &param) == PJ_SUCCESS)
        return 0;
    if (param.method == PJSUA_DTMF_METHOD_SIP_INFO)
        return -1;
    param.method = PJSUA_DTMF_METHOD_SIP_INFO;
    return pjsua_call_send_dtmf(call_id, &param) == PJ_SUCCESS ? 0 : -1;
}

int engine_call_transfer(int call_id, const char *dial)
{
    if (!call_active(call_id) || !dial || !dial[0])
        return -1;
    char uri[512];
    engine_make_call_uri(dial, uri, sizeof uri);
    pj_str_t dst = pj_str(uri);
    return pjsua_call_xfer(call_id, &dst, nullptr) == PJ_SUCCESS ? 0 : -1;
}

int engine_call_count(void)
{
    return engine_is_started() ? (int)pjsua_call_get_count() : 0;
}

int engine_transport_port(int transport)
{
    int id = engine_transport_id(transport);
    if (!engine_is_started() || id == -1)
        return 0;
    pjsua_transport_info info;
    if (pjsua_transport_get_info(id, &info) != PJ_SUCCESS)
        return 0;
    return pj_sockaddr_get_port(&info.local_addr);
}

int engine_call_stats(int call_id, int *rx_packets, int *tx_packets, char *codec, int codec_size)
{
    if (!engine_is_started() || !call_id_ok(call_id) || !pjsua_call_has_media(call_id))
        return -1;
    pjsua_stream_stat stat;
    if (pjsua_call_get_stream_stat(call_id, 0, &stat) != PJ_SUCCESS)
        return -1;
    if (rx_packets)
        *rx_packets = (int)stat.rtcp.rx.pkt;
    if (tx_packets)
        *tx_packets = (int)stat.rtcp.tx.pkt;
    if (codec && codec_size > 0) {
        codec[0] = 0;
        pjsua_stream_info si;
        if (pjsua_call_get_stream_info(call_id, 0, &si) == PJ_SUCCESS && si.type == PJMEDIA_TYPE_AUDIO)
            engine_copy_pj_str(codec, codec_size, &si.info.aud.fmt.encoding_name);
    }
    return 0;
}
