// Call events for the CRM page: the crm_event text, the ring of the last 48 and the listing
// that GET /events answers with. Pure functions over the ring record.
#include "crm_bridge/bridge_events.h"

#include <stdio.h>
#include <string.h>

#include "crm_bridge/bridge_json.h"

int32_t crm_bridge_event_format(const char *event, const char *crm_ref, const char *number,
                                const char *name, const char *direction, int32_t duration,
                                int32_t sip_code, const char *status, char *out, int32_t out_size)
{
    char e_event[40], e_ref[80], e_number[80], e_status[40], e_name[100];
    crm_bridge_json_escape(event, e_event, sizeof e_event);
    crm_bridge_json_escape(crm_ref, e_ref, sizeof e_ref);
    crm_bridge_json_escape(number, e_number, sizeof e_number);
    crm_bridge_json_escape(status, e_status, sizeof e_status);
    crm_bridge_json_escape(name, e_name, sizeof e_name);
    const char *dir = (direction && strcmp(direction, "in") == 0) ? "in" : "out";
    int len = snprintf(out, out_size,
                       "{\"event\":\"%s\",\"crm_ref\":\"%s\",\"number\":\"%s\",\"duration\":%d,"
                       "\"sip_code\":%d,\"status\":\"%s\",\"direction\":\"%s\",\"name\":\"%s\"}",
                       e_event, e_ref, e_number, (int)duration, (int)sip_code, e_status, dir, e_name);
    if (len < 0)
        len = 0;
    return len < out_size ? len : out_size - 1;
}

int32_t crm_bridge_ring_put(crm_event_ring *ring, const char *json)
{
    int32_t seq = ring->last_seq + 1;
    ring->last_seq = seq;
    crm_event_slot *slot = &ring->slots[(seq - 1) % CRM_EVENT_RING_SIZE];
    slot->seq = seq;
    snprintf(slot->json, sizeof slot->json, "%s", json ? json : "");
    return seq;
}

static_assert(11 + CRM_EVENT_RING_SIZE * (CRM_EVENT_TEXT_MAX + 1) + 24 < CRM_EVENTS_REPLY_SIZE,
              "a full ring is always listed whole");

int32_t crm_bridge_events_list(const crm_event_ring *ring, int32_t after, char *out, int32_t out_size)
{
    // Room for the tail ],"last":-2147483648} is held back so that it always fits.
    static const int32_t tail_room = 24;
    int32_t n = snprintf(out, out_size, "{\"events\":[");
    int64_t first = (int64_t)ring->last_seq - CRM_EVENT_RING_SIZE + 1;
    if (first < 1)
        first = 1;
    if ((int64_t)after + 1 > first)
        first = (int64_t)after + 1;
    int listed = 0;
    for (int64_t seq = first; seq <= ring->last_seq; seq++) {
        const crm_event_slot *slot = &ring->slots[(seq - 1) % CRM_EVENT_RING_SIZE];
        if (slot->seq != seq || slot->json[0] == 0)
            continue;
        int32_t len = (int32_t)strlen(slot->json);
        if (n + len + 4 + tail_room > out_size - 1)
            break;
        if (listed++)
            out[n++] = ',';
        memcpy(out + n, slot->json, len);
        n += len;
    }
    n += snprintf(out + n, out_size - n, "],\"last\":%d}", (int)ring->last_seq);
    return n;
}
