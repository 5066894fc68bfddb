// The Advanced page's account fields on their controls, each control as the account table
// gives it (app/core/account_rules). User-interface thread.
#pragma once

#include <stdint.h>

#include "app/core/account_rules.h"

// The fields from [Account] as account_page_load gives them: an edit's text, a list's item
// (none when the stored number names no item), a check box's mark, the password in use.
void advanced_fields_load(void);
// The fields as their controls hold them.
void advanced_fields_read(account_page_fields* fields);
// Shows fields `first` to the last in their controls, as advanced_fields_load does.
void advanced_fields_show(const account_page_fields* fields, int32_t first);

// The password field as the page comes into sight (in_view 1) or goes out of it (0), given
// whether it was in sight at the last call: out of sight the field is empty, and a text the
// user typed there is kept aside meanwhile (wiped once put back); in sight again, the field
// gets that text back, or else the password in use as the page's load fills it. The other
// fields are left as they are.
void advanced_password_on_view(int32_t in_view, int32_t was_in_view);
// Nothing typed into the password field is kept any more, and what it holds now counts as
// filled in by the page: leaving the page (Back, Save & connect, another page), its load and
// sign-out.
void advanced_password_forget(void);
// Wipes every copy of the password field's text that the page keeps: the shut-down.
void advanced_password_wipe(void);
