// The real SIP peers of the engine tests, seen from the Windows side: the kamailio that
// tests/sip/with-kamailio.sh starts, baresip user agents driven over their control port,
// crafted requests and scripted servers from sipp, and the test CA in the Wine prefix.
// Every function may be called from any thread unless noted; most start Linux commands
// (tens of milliseconds each).
#pragma once

// ---- Time limits

// A limit only ends a test that hangs; none of them is a speed limit. A SIP transaction
// gives up after 32 s (64 times T1), and the stack then reports the failure: whatever a
// test waits for after a request (its answer, a registration, a call's next state, a peer's
// event) has come, or has failed, by SIP_STEP_MS, however loaded the machine.
enum {
    SIP_TRANSACTION_MS = 32000,
    SIP_STEP_MS = SIP_TRANSACTION_MS + 8000,
};

// ---- The wrapper's environment

struct sip_env {
    int udp_port;           // kamailio on 127.0.0.1, per transport
    int tcp_port;
    int tls_port;
    char dir[260];          // the run's scratch folder (Linux path)
    char ca_pem[260];       // the test CA (Linux path)
    char ca_pem_win[272];   // the same file through Wine's Z: drive
    char scripts[260];      // tests/sip of the source tree (Linux path)
};

// Reads NUV_SIP_UDP_PORT, NUV_SIP_TCP_PORT, NUV_SIP_TLS_PORT, NUV_SIP_DIR, NUV_SIP_CA_PEM and
// NUV_SOURCE_DIR into env (may be null: the copy sip_peers keeps is filled anyway).
// Returns 0, or -1 when one is missing (the test does not run under with-kamailio.sh).
int sip_env_load(sip_env *env);

// The environment read by the last successful sip_env_load (all zero before).
const sip_env *sip_env_get(void);

// "127.0.0.1:<port>" of kamailio for TRANSPORT_UDP, _TCP or _TLS, into out.
void sip_server_hostport(int transport, char *out, int out_size);

// A port nothing on 127.0.0.1 listens on over UDP and TCP right now: a target that answers
// nothing (UDP) or refuses at once (TCP). Returns the port, or -1.
int sip_free_port(void);

// ---- Crafted requests from other hosts (tests/sip/probe.sh)

enum { SIP_PROBE_INVITE = 0, SIP_PROBE_OPTIONS = 1, SIP_PROBE_REFER = 2 };

struct sip_probe_result {
    int received;        // SIP messages that came back within the wait
    char first[160];     // first line of the first of them, or empty
    char log[260];       // sipp's message log (Linux path)
    char error[300];     // why nothing can be told, when sip_probe returns -1
};

// Sends one request of kind from from_ip (a 127.x address) to host:port over UDP (tcp 0)
// or TCP (tcp 1) and listens for wait_ms after it went out, or until the first answer. extra: space-separated key=value pairs for the
// request, or null: to_user, from_user, for INVITE ruri_params (";a=b" after the
// Request-URI's port; quote it for the shell), and for REFER to_tag (empty or absent: no To
// tag, outside a dialog), dlg_call_id, from_tag, cseq, refer_to. Returns 0 with out filled, or
// -1 with out->error set when nothing can be told: no request went out (a TCP target that
// refuses the connection is such a case), or sipp ended before the wait was over.
int sip_probe(int kind, const char *from_ip, const char *host, int port, int tcp, int wait_ms,
              const char *extra, sip_probe_result *out);

// ---- sipp scenarios (tests/sip/sipp-run.sh)

struct sip_sipp {
    int pid;           // background run: its process; 0 otherwise
    int port;          // its local port
    int status;        // foreground run: sipp's exit status (0 every call succeeded)
    char dir[260];     // its folder: messages.log, actions.log (Linux path)
};

// Starts a scenario of tests/sip/sipp/ in the background with the sipp arguments given
// (local address, keys, remote host:port, ...; the local port is picked here). Returns 0
// with out filled, or -1.
int sip_sipp_start(const char *scenario, const char *args, sip_sipp *out);

// Starts the scripted registrar on ip (e.g. "127.0.0.3"): it answers every REGISTER 200
// with the Contact and expiry echoed, Path <sip:edge@127.0.0.4;lr>, Service-Route
// <sips:127.0.0.7;lr> and <sip:127.0.0.5;lr>, Record-Route <sip:127.0.0.6;lr>. Its
// actions.log gets one line per REGISTER: "REGISTER expires=<n> ua=<User-Agent>
// contact=<URI> seen=...". Returns 0 with out filled (out->port is the registrar's), or -1.
int sip_registrar_start(const char *ip, sip_sipp *out);

// Calls user through kamailio (UDP) as "carol" from from_ip, sends a REFER to refer_to
// while the call rings, then cancels it; runs to the end (a few hundred milliseconds).
// Returns the REFER's answer code (202, 481 or 603; 0 when none of them came), or -1 when
// sipp could not run. out (may be null) gets the run's folder and status.
int sip_early_refer(const char *from_ip, const char *user, const char *refer_to, sip_sipp *out);

// Binds user's address of record at kamailio (UDP) to the Contact sip:<user>@<contact>
// (contact: "host:port", such as a background scenario's) for expires seconds (0 removes the
// binding), authenticating as auth_user with password; runs to the end. Returns 0 once
// kamailio answered 200, or -1.
int sip_server_bind(const char *user, const char *auth_user, const char *password, const char *contact,
                    int expires);

// Stops a background run. Returns 0 or -1.
int sip_sipp_stop(sip_sipp *s);

// Reads the run's actions.log (the scenario's <log> lines) or messages.log into buf.
// Returns the length read, or -1.
int sip_sipp_actions(const sip_sipp *s, char *buf, int size);
int sip_sipp_messages(const sip_sipp *s, char *buf, int size);

// ---- baresip user agents (tests/sip/baresip-ua.sh)

enum {
    SIP_UA_MAX = 4,          // agents at once
    SIP_UA_EVENT_MAX = 256,  // events kept per agent
};

struct sip_ua_event {
    char type[32];      // CALL_INCOMING, CALL_ESTABLISHED, CALL_CLOSED, CALL_DTMF_START,
                        // TRANSFER, REGISTER_OK, ...
    char param[160];    // the digit, the peer's URI, the close reason, ...
    char peer[160];     // peer URI
    char call[64];      // call id
};

// Starts a baresip agent (name: letters, digits, "-", "_") that registers user with
// password at kamailio (over UDP; TCP or TLS with transport=tcp|tls). options:
// space-separated option=value for baresip-ua.sh, or null: answer=manual|auto|early,
// mediaenc=srtp|srtp-mand|srtp-mandf, codecs=pcma,pcmu, auth_user=<digest name>,
// transport=tcp|tls, register=0. Waits for its registration (unless register=0), connects to
// its control port and keeps reading its events. Returns a handle 0 to SIP_UA_MAX-1, or -1
// (the reason is printed on stderr).
int sip_ua_start(const char *name, const char *user, const char *password, const char *options);
// The same, registering at another server (host:port), such as the scripted registrar.
int sip_ua_start_at(const char *name, const char *user, const char *password, const char *server,
                    const char *options);

// Disconnects and stops the agent; the handle is free again.
void sip_ua_stop(int ua);
void sip_ua_stop_all(void);

// "sip:<user>@127.0.0.1:<kamailio UDP port>": the agent's address of record. (An agent on
// TCP or TLS adds ";transport=..." to the URIs it dials: give it kamailio's port for that.)
void sip_ua_aor(int ua, char *out, int out_size);

// Sends a control command (baresip's long command names: "dial", "accept", "hangup",
// "hold", "resume", "sndcode", "transfer", "listcalls", ...) and waits up to 5 s for its
// answer, copied into reply (may be null). Returns 0 accepted, -1 refused, -2 no answer
// or no such agent.
int sip_ua_command(int ua, const char *command, const char *params, char *reply, int reply_size);

// Shorthands on the agent's current call; each returns as sip_ua_command.
int sip_ua_dial(int ua, const char *uri);
int sip_ua_answer(int ua);
int sip_ua_hangup(int ua);
int sip_ua_hold(int ua);
int sip_ua_resume(int ua);
int sip_ua_transfer(int ua, const char *uri);
// Sends each digit as RFC 2833 telephone events, 250 ms apart.
int sip_ua_send_dtmf(int ua, const char *digits);

// Events of type received so far (type null: all).
int sip_ua_event_count(int ua, const char *type);
// Waits up to timeout_ms for the nth (1-based) event of type. Returns 0 and copies it into
// out (may be null), or -1 on time-out.
int sip_ua_wait_event(int ua, const char *type, int nth, int timeout_ms, sip_ua_event *out);
// The digits of every CALL_DTMF_START so far, in order, into out.
void sip_ua_dtmf_digits(int ua, char *out, int out_size);

// SIP messages the agent received (from its SIP trace), whose first line begins with what:
// a method ("INVITE", "REFER", "NOTIFY", "INFO", "BYE") or a status ("SIP/2.0 202").
// sip_ua_received copies the nth (1-based; 0 the last) whole message into buf and returns
// its length, or -1 when there is none. The count variant counts them.
int sip_ua_received(int ua, const char *what, int nth, char *buf, int size);
int sip_ua_received_count(int ua, const char *what);
// The same for the messages the agent sent.
int sip_ua_sent(int ua, const char *what, int nth, char *buf, int size);

// The answers the agent received to its INVITEs whose status line begins with status ("SIP/2.0
// 486"). Not thread-safe: it reads into a static buffer.
int sip_ua_invite_answers(int ua, const char *status);

// The end of the agent's log (SIP trace and messages) and its events, for failure messages.
void sip_ua_dump(int ua, char *buf, int size);
// The same in a buffer of this thread's own (16 KiB), valid until its next call.
const char *sip_ua_dump_text(int ua);

// ---- What went through kamailio

// Messages kamailio received (received 1) or sent (0), from its dump of all its traffic
// (TLS as clear text; the dump is written about every 100 ms, so wait for what is looked
// for). what and nth as for sip_ua_received: copies the message into buf and returns its
// length, or -1 when there is none.
int sip_server_message(int received, const char *what, int nth, char *buf, int size);
int sip_server_message_count(int received, const char *what);

// kamailio's 200 answers to the REGISTER requests of user that leave a binding (the answer
// to an un-REGISTER lists no Contact). Not thread-safe: it reads into a static buffer.
int sip_server_registrations(const char *user);

// ---- Reading SIP messages

// Value of the first header called name (case-insensitive, "To" also matches "t") into
// out. Returns its length, or -1 when absent.
int sip_msg_header(const char *msg, const char *name, char *out, int out_size);
// The body after the blank line (empty string when none); a pointer into msg.
const char *sip_msg_body(const char *msg);
// The audio m= line's payload types ("8 0 9 3") and transport profile ("RTP/AVP",
// "RTP/SAVP"). Return the length, or -1 when there is no audio m= line.
int sip_sdp_payloads(const char *msg, char *out, int out_size);
int sip_sdp_profile(const char *msg, char *out, int out_size);
// The audio stream's direction: sendrecv, sendonly, recvonly or inactive (its own attribute,
// else the session's, else sendrecv). Returns the length, or -1 without an audio m= line.
int sip_sdp_direction(const char *msg, char *out, int out_size);
// 1 when the audio section carries an "a=crypto:" line, else 0.
int sip_sdp_has_crypto(const char *msg);

// ---- The test CA in the Wine prefix's current-user ROOT store

// Adds the PEM certificate at pem_win_path (a Windows path, e.g. env->ca_pem_win), replacing
// an existing copy. Returns 0, or -1 (file unreadable, not a certificate, store refused).
int sip_ca_install(const char *pem_win_path);
// Removes it again. Returns 0 (also when it was not there), or -1.
int sip_ca_remove(const char *pem_win_path);
// 1 when it is in the store, 0 when not, -1 when the file cannot be read.
int sip_ca_installed(const char *pem_win_path);
