// The decision of which control groups a view shows.
#include "app/core/view_rules.h"

#include "app/core/app_names.h"

// The group must be below 32, or the shift leaves the 32-bit mask. The view_group values reach
// only 11.
static uint32_t group_bit(int32_t group)
{
    return 1u << group;
}

uint32_t view_groups_shown(const view_state* state)
{
    uint32_t shown = 0;
    switch (state->call_state) {
    case CALL_IDLE:
        // Only pages from PAGE_DIAL to PAGE_SIGN_IN map to a page group. Any other page shows
        // nothing, not even the header.
        if (state->page >= PAGE_DIAL && state->page <= PAGE_SIGN_IN) {
            shown |= group_bit(VIEW_GROUP_PAGE_FIRST + state->page);
            if (state->page != PAGE_SIGN_IN)
                shown |= group_bit(VIEW_GROUP_NAV);
        }
        break;
    case CALL_RINGING:
        shown |= group_bit(VIEW_GROUP_INCOMING);
        break;
    // The keypad and transfer flags count only during an active call. A ringing or idle state
    // ignores them, and any other call state shows no group.
    case CALL_ACTIVE:
        shown |= group_bit(VIEW_GROUP_IN_CALL);
        if (state->keypad_open)
            shown |= group_bit(VIEW_GROUP_KEYPAD);
        if (state->transfer_panel_open)
            shown |= group_bit(VIEW_GROUP_TRANSFER);
        break;
    }
    return shown;
}

int32_t view_suggestion_allowed(const view_state* state)
{
    return state->call_state == CALL_IDLE && state->page == PAGE_DIAL;
}
