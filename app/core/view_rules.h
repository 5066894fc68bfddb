// Which control groups of the main window a view shows: the page's own controls while no
// call is going on, the header except on the sign-in page, the call screen's groups by the
// call state and the keypad and transfer flags. Pure; any thread.
#pragma once

#include <stdint.h>

// The control groups, in the order the view shows and hides them.
enum view_group {
    VIEW_GROUP_PAGE_FIRST = 0,   // the controls of page p are group VIEW_GROUP_PAGE_FIRST + p
    VIEW_GROUP_PAGE_LAST = 6,
    VIEW_GROUP_NAV = 7,          // DND, Auto answer and the five tabs
    VIEW_GROUP_IN_CALL = 8,      // Mute, Hold, Keypad, Transfer, Hang up
    VIEW_GROUP_KEYPAD = 9,       // the twelve in-call keys
    VIEW_GROUP_TRANSFER = 10,    // transfer number edit, Transfer, Park call
    VIEW_GROUP_INCOMING = 11,    // Answer, Decline
    VIEW_GROUP_COUNT = 12
};

struct view_state {
    int32_t page;                 // PAGE_*
    int32_t call_state;           // CALL_*
    int32_t keypad_open;          // the in-call keypad is open
    int32_t transfer_panel_open;  // the transfer panel is open
};

// The groups shown for the state, one bit per view_group (bit g = 1u << g). A page or call
// state outside the known values shows no page and no call group.
uint32_t view_groups_shown(const view_state* state);

// 1 when the dial suggestion link may show (its own rule decides whether it does): the dial
// page while no call is going on. Otherwise the link is hidden.
int32_t view_suggestion_allowed(const view_state* state);
