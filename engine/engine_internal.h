// What the engine's source files share among themselves; the application sees engine.h only.
#pragma once

#include <pjsua-lib/pjsua.h>

#include "engine/engine.h"
#include "engine/engine_text.h"

#define ENGINE_LOG_SENDER "nuv-engine"
#define ENGINE_MAX_CALLS 4
#define ENGINE_TEXT_SIZE 300

// Copies a stack string into dst (size bytes), cut to fit; a negative length reads up to the NUL.
void engine_copy_pj_str(char *dst, int size, const pj_str_t *src);

// ---- engine_core.cpp: start-up state (UI thread unless noted)
int engine_is_started(void);
int engine_is_no_audio(void);
// pjsua transport id of TRANSPORT_*, or -1.
int engine_transport_id(int transport);
// Gives the TLS listener the trusted roots of the Windows store, the first time it is
// called: the listener is replaced by one with the roots. Returns the TLS transport's id
// (the new one), or -1 when there is none. UI thread.
int engine_tls_roots_ready(void);
pj_pool_t *engine_pool(void);
// Hands a record to the application's sink. Any thread.
void engine_emit(const engine_event *ev);
// Plain sentences of the engine's own refusals (not logged).
void engine_set_error_text(const char *text);
void engine_clear_error(void);
void engine_set_warning(const char *text);

// ---- engine_account.cpp
// The cleaned copy of the last record given to engine_account_apply.
const account_config *engine_saved_account(void);
// 1 while requests outside a dialog are accepted only from the SIP server. Any thread.
int engine_server_only(void);
// Clears the saved copy (and its password) and sets server_only, as at start-up.
void engine_saved_account_reset(int server_only);
int engine_account_id(void);
// The URI parameter (";nuv-key=<token>") the REGISTER's Contact carries, made once per run
// from the system's random source; empty when that failed. Any thread once an account was
// applied.
const char *engine_contact_key(void);
// 1 when the Request-URI of an incoming request carries engine_contact_key(): the request
// was routed to the Contact we registered. Stack thread.
int engine_request_to_our_contact(pjsip_rx_data *rdata);
// pjsua's on_reg_started2: notes a registration the stack starts inside an account
// modification. Any thread.
void engine_on_reg_started(pjsua_acc_id acc_id, pjsua_reg_info *info);
// ";transport=tcp", ";transport=tls" or "" for a TRANSPORT_* value.
const char *engine_transport_suffix(int transport);

// ---- engine_guard.cpp: the SIP-server guard and the learnt server addresses
// Creates the guard's mutex in the engine's pool and registers the module. 0 or -1.
int engine_guard_start(pj_pool_t *pool);
// Forgets the mutex and the module id (they went with the stack).
void engine_guard_stop(void);
// Any thread.
int engine_server_addr_known(const pj_sockaddr_t *addr);
void engine_server_addr_add(const pj_sockaddr_t *addr);
// Empties the list, the host names resolved into it and the failed lookups.
void engine_server_addr_reset(void);
// Empties the realms learnt from challenges to our REGISTERs.
void engine_server_realms_reset(void);
// 1 when realm was learnt from a challenge to one of our REGISTERs. Any thread.
int engine_server_realm_known(const char *realm);
// Host-name lookups made for the list since start-up (a name whose addresses are in the
// list is not looked up again, nor one that failed to resolve in the last few minutes).
int engine_server_name_lookups(void);
void engine_server_addr_resolve(const char *server);
// Learns the addresses of a successful REGISTER answer (source, Path, Service-Route,
// Record-Route). Stack thread.
void engine_server_addr_learn(pjsip_rx_data *rdata);
pj_bool_t engine_guard_on_rx_request(pjsip_rx_data *rdata);

// ---- engine_calls.cpp
void engine_call_mute_clear(int call_id);
// Connects the microphone (slot 0) to the call's slot, or disconnects it when the call is
// muted, so that it ends matching the flag even when the flag changes meanwhile. Any thread.
void engine_call_mic_follow(int call_id, int slot);
// pjsua_call_setting for an audio-only call.
void engine_call_setting_audio(pjsua_call_setting *setting);

// ---- engine_sound.cpp
// Reads NUV_TEST_SNDFAIL; logs the simulated failure.
void engine_sound_read_env(void);
int engine_sound_state(void);
// Forgets the test ports and slots (they went with the stack's pools).
void engine_sound_reset(void);
// The test tone's generator and its conference slot, or null and -1 before the first tone.
pjmedia_port *engine_test_tone_port(void);
int engine_test_tone_slot(void);

// ---- engine_events.cpp: the stack callbacks (stack threads)
void engine_on_call_state(pjsua_call_id call_id, pjsip_event *e);
void engine_on_incoming_call(pjsua_acc_id acc_id, pjsua_call_id call_id, pjsip_rx_data *rdata);
void engine_on_call_media_state(pjsua_call_id call_id);
void engine_on_dtmf_digit(pjsua_call_id call_id, const pjsua_dtmf_info *info);
void engine_on_call_transfer_request(pjsua_call_id call_id, const pj_str_t *dst,
                                     pjsip_status_code *code, pjsua_call_setting *opt);
void engine_on_call_transfer_status(pjsua_call_id call_id, int st_code, const pj_str_t *st_text,
                                    pj_bool_t final, pj_bool_t *p_cont);
void engine_on_reg_state(pjsua_acc_id acc_id, pjsua_reg_info *info);
void engine_on_transport_state(pjsip_transport *tp, pjsip_transport_state state,
                               const pjsip_transport_state_info *info);
// The TLS failure text of a lost secure transport into out (256 bytes).
void engine_tls_failure_text(pj_status_t status, const pjsip_transport_state_info *info,
                             char *out, int out_size);

// ---- engine_log.cpp: the log file (any thread)
// Opens the log at path (UTF-8). 0 open; -1 not opened (too long, or cannot be opened).
int engine_log_start(const char *path);
void engine_log_write(int level, const char *data, int len);
void engine_log_close(void);
int engine_log_is_open(void);
