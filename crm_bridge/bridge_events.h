// Call events as the CRM page sees them: the crm_event JSON object, the ring of the last 48
// and the GET /events listing.
#pragma once

#include <stdint.h>

enum {
    CRM_EVENT_TEXT_MAX = 509,   // longest crm_event text
    CRM_EVENT_RING_SIZE = 48,
    CRM_EVENTS_REPLY_SIZE = 24992,
};

struct crm_event_slot {
    int32_t seq;        // the event's sequence number, 0 for a slot never written
    char json[512];     // the crm_event text
};

// The event with sequence number s lives in slot (s - 1) mod 48.
struct crm_event_ring {
    crm_event_slot slots[CRM_EVENT_RING_SIZE];
    int32_t last_seq;   // 0 before the first event
};

// Formats one crm_event into out (at least 510 bytes) from the application's arguments
// (null texts count as empty). Returns the text's length.
int32_t crm_bridge_event_format(const char *event, const char *crm_ref, const char *number,
                                const char *name, const char *direction, int32_t duration,
                                int32_t sip_code, const char *status, char *out, int32_t out_size);

// Gives the text the next sequence number and stores it; returns that number.
int32_t crm_bridge_ring_put(crm_event_ring *ring, const char *json);

// Writes the GET /events body: {"events":[...],"last":N} with every stored event whose
// sequence number is above after, oldest first, and N the newest sequence number (0 before
// the first event). Returns the body's length; out_size is CRM_EVENTS_REPLY_SIZE.
int32_t crm_bridge_events_list(const crm_event_ring *ring, int32_t after, char *out, int32_t out_size);
