# Settings file, protected secrets, contact and history stores: real profile functions,
# CryptProtectData, registry and files in a temporary data folder, under Wine.
nuv_add_test(test_text SOURCES test_text.cpp support/test_paths.cpp LIBS nuv_app_core TIMEOUT 60)
nuv_add_test(test_settings SOURCES test_settings.cpp support/test_paths.cpp LIBS nuv_app_core TIMEOUT 60)
nuv_add_test(test_secrets SOURCES test_secrets.cpp support/test_paths.cpp LIBS nuv_app_core TIMEOUT 60)
nuv_add_test(test_stores SOURCES test_stores.cpp support/test_paths.cpp LIBS nuv_app_core TIMEOUT 60)
