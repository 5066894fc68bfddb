// The SIP engine: plain functions over the SIP stack's user-agent interface, the event
// record every stack callback becomes, and the account record the application fills.
// Every function is called on the application's user-interface thread unless noted.
#pragma once

#include <stdint.h>

enum engine_event_kind {
    EV_REGISTRATION = 1,
    EV_INCOMING_CALL = 2,
    EV_CALL_STATE = 3,
    EV_MEDIA_STATE = 4,
    EV_DTMF = 5,
    EV_TRANSFER_STATUS = 6,
    EV_BEING_TRANSFERRED = 7,
    EV_REQUEST_REFUSED = 9,
    EV_TLS_ERROR = 10,
};

// One thing that happened inside the stack. Zero-filled before any field is set.
struct engine_event {
    int32_t kind;      // engine_event_kind
    int32_t call_id;   // -1 for no call, 0 for registration events
    int32_t value;     // per kind; EV_INCOMING_CALL: 1 from the SIP server (a learnt server
                       // address, to the registered Contact), else 0; EV_REQUEST_REFUSED: the
                       // refusals the report stands for (1 from the engine)
    int32_t code;      // SIP status code, or the stack's status for EV_TLS_ERROR
    int32_t outgoing;  // 1 when this side placed the call (call-state events)
    char text[256];
    char number[256];
    char name[128];
};

// Receives every event, on whichever thread the stack reports from (possibly two at once).
// The record lives only during the call: copy what is needed before returning.
typedef void (*engine_event_sink)(const engine_event *ev);

enum { TRANSPORT_UDP = 0, TRANSPORT_TCP = 1, TRANSPORT_TLS = 2 };
enum { DTMF_RFC2833 = 0, DTMF_SIP_INFO = 1 };
enum { SRTP_OFF = 0, SRTP_OPTIONAL = 1, SRTP_REQUIRED = 2 };
enum { CODEC_PROFILE_ALAW = 0, CODEC_PROFILE_ULAW = 1, CODEC_PROFILE_G722 = 2 };
enum { SOUND_DUPLEX = 0, SOUND_SPEAKER_ONLY = 1, SOUND_NONE = 2 };

// The one SIP account, as the application hands it over. Texts are UTF-8.
struct account_config {
    char display_name[128];
    char username[128];
    char auth_id[128];
    char password[128];
    char domain[256];
    char proxy[256];
    char stun[256];
    int32_t transport;          // TRANSPORT_*
    int32_t expires;            // seconds; 0 or less means 300
    int32_t dtmf;               // DTMF_*
    int32_t srtp;               // SRTP_*
    int32_t keepalive_interval; // seconds; 0 or less means 15
    int32_t public_address;     // let the stack rewrite Contact and Via
    int32_t server_only;        // accept requests outside a dialog only from the SIP server
};

// ---- Start-up, shut-down and status

// Starts the stack with its UDP, TCP and TLS transports. log_path (UTF-8) may be null or
// empty: no log file. user_agent null means "Nuv Phone/1.0.3".
// Returns 0 started; -1 the stack could not be created; -2 configuration, pool, mutex or
// module failed; -3 the stack did not start. Nothing is undone after a failure.
int engine_init(engine_event_sink sink, int null_audio, int log_level, const char *log_path,
                const char *user_agent);
// Hangs up, removes the account, destroys the stack, closes the log. 0 when not started.
int engine_shutdown(void);
// "Nuv Phone 1.0.3 (PJSIP <version>)"; the engine's own buffer.
const char *engine_version_text(void);
// The last failure, possibly empty; the engine's own buffer.
const char *engine_last_error(void);
// The last sound-device fallback warning, possibly empty; the engine's own buffer.
const char *engine_last_warning(void);
// 1 when the audio subsystem knows at least one device.
int engine_have_audio(void);
// CODEC_PROFILE_*; anything else is profile 0. Status of the last priority change; 0 when
// not started.
int engine_set_codec_profile(unsigned int profile);
// Records "<what>: <stack's text> (status <n>)" as the last error and logs it at level 1.
void engine_set_error(const char *what, int status);

// ---- Account and registration

// Adds or modifies the one account. Returns 0 applied; 1 applied with SRTP off (SRTP needs
// TLS); -1 not started or no record; -2 username or domain empty (the account is removed);
// -3 the stack refused the account; -4 TLS asked for but unavailable; -5 bad transport.
// The caller may wipe its record (and password) as soon as this returns.
int engine_account_apply(const account_config *cfg);
// Unregisters and deletes the account.
void engine_account_remove(void);
// Stores the DTMF method (DTMF_*) used when sending.
void engine_set_dtmf_mode(int mode);

// ---- Calls (ids 0-3; -1 for anything outside)

// Places a call. Returns the call id, or -1 with the last-error text set.
int engine_call_make(const char *dial);
// code 0 means 200; 300 or more rejects; a code outside 100-699 is refused. Returns 0 or -1.
int engine_call_answer(int call_id, int code);
int engine_call_hangup(int call_id);
void engine_call_hangup_all(void);
// hold non-zero holds, zero resumes. Returns 0, or -1 (when the stack refuses, for instance
// while the previous re-INVITE is open, with its reason in the last-error text).
int engine_call_hold(int call_id, int hold);
int engine_call_mute(int call_id, int mute);
// Sends 0-9, *, #, A-D (a-d as A-D). Returns 0, or -1; any other character sends nothing and
// sets the last-error text to "Not a DTMF digit".
int engine_call_send_dtmf(int call_id, const char *digits);
// Blind transfer to the dial string's URI. Returns 0 or -1.
int engine_call_transfer(int call_id, const char *dial);
// Turns a dial string into a SIP URI on the account's server, cut to size.
void engine_make_call_uri(const char *dial, char *out, int out_size);
int engine_call_count(void);
// Local port of TRANSPORT_UDP, _TCP or _TLS, or 0.
int engine_transport_port(int transport);
// RTCP packet counts and codec name of media 0. Returns 0 or -1.
int engine_call_stats(int call_id, int *rx_packets, int *tx_packets, char *codec, int codec_size);

// ---- Sound devices, microphone test and test tone

// Opens the sound device for a call with its fallbacks; sets the last warning.
void engine_open_sound_device(void);
int engine_audio_device_count(void);
// Returns 0, or -1 when not started, out of range or unreadable. Counts may be null.
int engine_audio_device_info(int index, char *name, int name_size, int *inputs, int *outputs);
int engine_have_microphone(void);
// Negative means the default device. 0 switched or recorded; -2 not started; 1 no-audio
// mode; another value after a failed switch (last-error text set).
int engine_set_audio_devices(int capture, int playback);
// 0 running; -1 not started or no pool; -2 no sound devices; -3 during a call; -4 the
// device failed to open; -5 the test port failed.
int engine_audio_test_start(void);
void engine_audio_test_stop(void);
// 0-100 while the microphone test runs, else -1.
int engine_mic_level(void);
// 0 playing; -1 to -5 as engine_audio_test_start; -6 the tone failed.
int engine_test_tone_play(void);
int engine_test_tone_busy(void);

// ---- Helpers with their own tests

// Parses a name-addr ("Name" <sip:user@host;p>) into name (128 bytes) and number (256
// bytes). Returns the number's length. Any thread.
int engine_parse_name_addr(const char *text, char *name, char *number);
