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

// The password field as the page's load fills it (in_view 1), or emptied (0) so that no clear
// password stays in a control out of sight. The other fields are left as they are.
void advanced_password_fill(int32_t in_view);
