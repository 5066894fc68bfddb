# The CRM on the program's side: its rules as tables without a window (the port, the
# ExtraOrigins merge and its registry value, the commands over recording operations, the call
# flow's pushes, the pairing pop-up's click rule).
nuv_add_test(test_crm_rules SOURCES test_crm_rules.cpp LIBS nuv_app_core TIMEOUT 60)
