// The stack's callbacks, each turned into at most one engine_event for the application's
// sink, and the name-address parser that fills the event's number and name.
#include <stdio.h>
#include <string.h>

#include "engine/engine_internal.h"

static void event_init(engine_event *ev, int kind, int call_id)
{
    memset(ev, 0, sizeof *ev);
    ev->kind = kind;
    ev->call_id = call_id;
}

// The remote party of a call, parsed as the stack gives it (at most 255 bytes of it).
static void event_set_party(engine_event *ev, const pj_str_t *remote)
{
    char buf[256];
    engine_copy_pj_str(buf, sizeof buf, remote);
    engine_parse_name_addr(buf, ev->name, ev->number);
}

void engine_on_reg_state(pjsua_acc_id acc_id, pjsua_reg_info *info)
{
    pjsua_acc_info ai;
    if (pjsua_acc_get_info(acc_id, &ai) != PJ_SUCCESS)
        return;
    engine_event ev;
    event_init(&ev, EV_REGISTRATION, 0);
    struct pjsip_regc_cbparam *param = info ? info->cbparam : nullptr;
    if (param) {
        ev.code = param->code;
        int ok = param->code >= 200 && param->code <= 299;
        if (ok && param->rdata)
            engine_server_addr_learn(param->rdata);
        // The stack destroys the registration before reporting a 2xx to an un-REGISTER,
        // so the account's own view would still say "registered": trust the answer.
        ev.value = ok && param->expiration != 0 && !param->is_unreg;
    } else {
        ev.code = ai.status;
        ev.value = ai.has_registration && ai.status >= 200 && ai.status <= 299 && ai.expires != 0;
    }
    engine_copy_pj_str(ev.text, sizeof ev.text, &ai.status_text);
    engine_emit(&ev);
}

void engine_on_incoming_call(pjsua_acc_id acc_id, pjsua_call_id call_id, pjsip_rx_data *rdata)
{
    if (call_id < 0 || call_id >= ENGINE_MAX_CALLS)
        return;
    pjsua_call_info ci;
    if (pjsua_call_get_info(call_id, &ci) != PJ_SUCCESS) {
        pjsua_call_hangup(call_id, 500, nullptr, nullptr);
        return;
    }
    engine_event ev;
    event_init(&ev, EV_INCOMING_CALL, call_id);
    // From the SIP server: sent from a learnt address (which over UDP anyone may forge) to
    // the Contact we registered, whose secret parameter only the server has seen.
    ev.value = rdata && engine_server_addr_known(&rdata->pkt_info.src_addr) && engine_request_to_our_contact(rdata);
    event_set_party(&ev, &ci.remote_info);
    engine_call_mute_clear(call_id);

    pjsua_call_setting setting;
    engine_call_setting_audio(&setting);
    pjsua_call_answer2(call_id, &setting, 180, nullptr, nullptr);
    engine_emit(&ev);
}

void engine_on_call_state(pjsua_call_id call_id, pjsip_event *e)
{
    pjsua_call_info ci;
    if (pjsua_call_get_info(call_id, &ci) != PJ_SUCCESS)
        return;
    engine_event ev;
    event_init(&ev, EV_CALL_STATE, call_id);
    ev.value = ci.state;
    ev.code = ci.last_status;
    ev.outgoing = ci.role == PJSIP_ROLE_UAC;
    engine_copy_pj_str(ev.text, sizeof ev.text, &ci.last_status_text);
    event_set_party(&ev, &ci.remote_info);
    // The id is free again. The stack reuses it for the call it places after an accepted
    // REFER, which neither engine_call_make nor the incoming-call callback clears the mute
    // flag for: that call must not start muted by an earlier call's flag.
    if (ci.state == PJSIP_INV_STATE_DISCONNECTED)
        engine_call_mute_clear(call_id);
    engine_emit(&ev);
}

void engine_on_call_media_state(pjsua_call_id call_id)
{
    if (call_id < 0 || call_id >= ENGINE_MAX_CALLS)
        return;
    pjsua_call_info ci;
    if (pjsua_call_get_info(call_id, &ci) != PJ_SUCCESS)
        return;
    engine_event ev;
    event_init(&ev, EV_MEDIA_STATE, call_id);
    for (unsigned i = 0; i < ci.media_cnt; i++) {
        if (ci.media[i].type != PJMEDIA_TYPE_AUDIO)
            continue;
        pjsua_call_media_status st = ci.media[i].status;
        if (st == PJSUA_CALL_MEDIA_LOCAL_HOLD) {
            ev.value = 2;
        } else if (st == PJSUA_CALL_MEDIA_ACTIVE || st == PJSUA_CALL_MEDIA_REMOTE_HOLD) {
            ev.value = st == PJSUA_CALL_MEDIA_ACTIVE ? 1 : 3;
            pjsua_conf_port_id slot = ci.media[i].stream.aud.conf_slot;
            pjsua_conf_connect(slot, 0);
            engine_call_mic_follow(call_id, slot);
        }
        break;
    }
    engine_emit(&ev);
}

void engine_on_dtmf_digit(pjsua_call_id call_id, const pjsua_dtmf_info *info)
{
    engine_event ev;
    event_init(&ev, EV_DTMF, call_id);
    if (info) {
        ev.value = info->method;
        ev.text[0] = info->digit;
    }
    engine_emit(&ev);
}

void engine_on_call_transfer_status(pjsua_call_id call_id, int st_code, const pj_str_t *st_text,
                                    pj_bool_t final, pj_bool_t *p_cont)
{
    engine_event ev;
    event_init(&ev, EV_TRANSFER_STATUS, call_id);
    ev.value = final ? 1 : 0;
    ev.code = st_code;
    engine_copy_pj_str(ev.text, sizeof ev.text, st_text);
    engine_emit(&ev);
    if (st_code >= 200 && st_code <= 299) {
        pjsua_call_hangup(call_id, 410, nullptr, nullptr);
        if (p_cont)
            *p_cont = PJ_FALSE;
    }
}

void engine_on_call_transfer_request(pjsua_call_id call_id, const pj_str_t *dst,
                                     pjsip_status_code *code, pjsua_call_setting *opt)
{
    if (opt) {
        opt->vid_cnt = 0;
    }
    char target[256];
    engine_copy_pj_str(target, sizeof target, dst);
    engine_event ev;
    event_init(&ev, EV_BEING_TRANSFERRED, call_id);
    engine_parse_name_addr(target, ev.name, ev.number);

    pjsua_call_info ci;
    if (pjsua_call_get_info(call_id, &ci) != PJ_SUCCESS || ci.state != PJSIP_INV_STATE_CONFIRMED) {
        *code = PJSIP_SC_DECLINE;
        PJ_LOG(3, (ENGINE_LOG_SENDER, "Refused REFER to %s: call %d is not established", target, call_id));
        ev.kind = EV_REQUEST_REFUSED;
        ev.value = 1;
        engine_copy_text(ev.text, sizeof ev.text, "REFER");
    } else {
        ev.code = *code;
    }
    engine_emit(&ev);
}

void engine_tls_failure_text(pj_status_t status, const pjsip_transport_state_info *info, char *out,
                             int out_size)
{
    const pjsip_tls_state_info *tls = info ? (const pjsip_tls_state_info *)info->ext_info : nullptr;
    if (status == PJSIP_TLS_ECERTVERIF && tls) {
        engine_copy_text(out, out_size, "Server certificate not trusted:");
        const char *strings[16];
        unsigned count = 16;
        if (tls->ssl_sock_info &&
            pj_ssl_cert_get_verify_status_strings(tls->ssl_sock_info->verify_status, strings, &count) ==
                PJ_SUCCESS) {
            for (unsigned i = 0; i < count; i++) {
                size_t used = strlen(out);
                if (used >= 254 || (int)used >= out_size - 1)
                    break;
                snprintf(out + used, (size_t)out_size - used, "%s %s", i == 0 ? "" : ";", strings[i]);
            }
        }
        return;
    }
    char reason[160];
    pj_str_t r = pj_strerror(status, reason, sizeof reason);
    snprintf(out, (size_t)out_size, "TLS connection failed: %.*s", (int)r.slen, r.ptr);
}

void engine_on_transport_state(pjsip_transport *tp, pjsip_transport_state state,
                               const pjsip_transport_state_info *info)
{
    if (state != PJSIP_TP_STATE_DISCONNECTED || !tp || !info)
        return;
    if (!(tp->flag & PJSIP_TRANSPORT_SECURE) || info->status == PJ_SUCCESS)
        return;
    engine_event ev;
    event_init(&ev, EV_TLS_ERROR, -1);
    ev.code = info->status;
    engine_tls_failure_text(info->status, info, ev.text, sizeof ev.text);
    PJ_LOG(1, (ENGINE_LOG_SENDER, "%s", ev.text));
    engine_emit(&ev);
}
