// The trusted root certificates of Windows, handed to the stack's TLS transport.
#pragma once

#include <pjsip/sip_transport_tls.h>

// Exports the current user's ROOT store (which includes the machine's) as PEM into the
// setting's CA buffer. The buffer is kept for the life of the process. 0, or -1 when the
// store cannot be read (the setting is then left alone). UI thread.
int engine_tls_roots_apply(pjsip_tls_setting *tls);
