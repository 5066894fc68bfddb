# The window-free half of signing in and of calls: the account's record, outcome and password
# keeping in a temporary settings file; the call flow's event handling as recorded actions;
# the ring sounds' bytes and the call screens' texts.
nuv_add_test(test_account_rules SOURCES test_account_rules.cpp support/test_paths.cpp
  LIBS nuv_app_core TIMEOUT 60)
nuv_add_test(test_call_flow SOURCES test_call_flow.cpp support/test_paths.cpp
  LIBS nuv_app_core TIMEOUT 60)
nuv_add_test(test_call_screens SOURCES test_call_screens.cpp LIBS nuv_app_core TIMEOUT 60)
nuv_add_test(test_call_control SOURCES test_call_control.cpp LIBS nuv_app_core TIMEOUT 60)
