# The window-free core of the audio devices, contacts and history pages: device matching,
# contact search, the contact form and the dial suggestion, the history rows and filters, and
# the CSV import's file handling with real files in a temporary data folder, under Wine.
nuv_add_test(test_device_match SOURCES test_device_match.cpp LIBS nuv_app_core TIMEOUT 60)
nuv_add_test(test_contact_rules SOURCES test_contact_rules.cpp support/test_paths.cpp LIBS nuv_app_core TIMEOUT 60)
nuv_add_test(test_history_rules SOURCES test_history_rules.cpp support/test_paths.cpp LIBS nuv_app_core TIMEOUT 60)
nuv_add_test(test_contacts_import SOURCES test_contacts_import.cpp support/test_paths.cpp LIBS nuv_app_core TIMEOUT 60)
