// Which control groups each view shows: every page and call state, with the keypad and
// transfer flags, and the dial suggestion link's place.
#include <gtest/gtest.h>

#include "app/core/app_names.h"
#include "app/core/view_rules.h"

namespace {

uint32_t bit(int group)
{
    return 1u << group;
}

uint32_t page_bit(int page)
{
    return bit(VIEW_GROUP_PAGE_FIRST + page);
}

TEST(ViewRules, GroupsShownForEachPageCallStateAndFlag)
{
    const uint32_t nav = bit(VIEW_GROUP_NAV);
    const uint32_t in_call = bit(VIEW_GROUP_IN_CALL);
    struct {
        view_state state;
        uint32_t shown;
        const char* why;
    } rows[] = {
        {{PAGE_DIAL, CALL_IDLE, 0, 0}, page_bit(PAGE_DIAL) | nav, "idle dial page"},
        {{PAGE_HISTORY, CALL_IDLE, 0, 0}, page_bit(PAGE_HISTORY) | nav, "idle history"},
        {{PAGE_CONTACTS, CALL_IDLE, 0, 0}, page_bit(PAGE_CONTACTS) | nav, "idle contacts"},
        {{PAGE_SETTINGS, CALL_IDLE, 0, 0}, page_bit(PAGE_SETTINGS) | nav, "idle settings"},
        {{PAGE_HELP, CALL_IDLE, 0, 0}, page_bit(PAGE_HELP) | nav, "idle help"},
        {{PAGE_ADVANCED, CALL_IDLE, 0, 0}, page_bit(PAGE_ADVANCED) | nav,
         "the tabs stay on the Advanced page"},
        {{PAGE_SIGN_IN, CALL_IDLE, 0, 0}, page_bit(PAGE_SIGN_IN), "no header on the sign-in page"},
        {{PAGE_DIAL, CALL_IDLE, 1, 1}, page_bit(PAGE_DIAL) | nav,
         "flags left set after a call show nothing while idle"},
        {{PAGE_HISTORY, CALL_RINGING, 1, 1}, bit(VIEW_GROUP_INCOMING),
         "ringing: no page, no header, no call controls"},
        {{PAGE_SIGN_IN, CALL_RINGING, 0, 0}, bit(VIEW_GROUP_INCOMING), "ringing over sign-in"},
        {{PAGE_DIAL, CALL_ACTIVE, 0, 0}, in_call, "in a call"},
        {{PAGE_DIAL, CALL_ACTIVE, 1, 0}, in_call | bit(VIEW_GROUP_KEYPAD), "keypad open"},
        {{PAGE_DIAL, CALL_ACTIVE, 0, 1}, in_call | bit(VIEW_GROUP_TRANSFER), "transfer open"},
        {{PAGE_SETTINGS, CALL_ACTIVE, 1, 1},
         in_call | bit(VIEW_GROUP_KEYPAD) | bit(VIEW_GROUP_TRANSFER),
         "both flags: both panels, the page changed in the background stays hidden"},
        {{7, CALL_IDLE, 0, 0}, 0, "an unknown page shows nothing"},
        {{-1, CALL_IDLE, 0, 0}, 0, "a negative page shows nothing"},
        {{PAGE_DIAL, 3, 1, 1}, 0, "an unknown call state shows nothing"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.shown, view_groups_shown(&r.state)) << r.why;
}

TEST(ViewRules, SuggestionLinkOnlyOnTheIdleDialPage)
{
    struct {
        view_state state;
        int32_t allowed;
    } rows[] = {
        {{PAGE_DIAL, CALL_IDLE, 0, 0}, 1},
        {{PAGE_CONTACTS, CALL_IDLE, 0, 0}, 0},
        {{PAGE_DIAL, CALL_RINGING, 0, 0}, 0},
        {{PAGE_DIAL, CALL_ACTIVE, 1, 0}, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.allowed, view_suggestion_allowed(&r.state))
            << "page " << r.state.page << " call state " << r.state.call_state;
}

}  // namespace
