# Links and start with Windows: what an arriving link does, as a table, and the registration
# against the real registry of a prefix of the test's own (the session's, which also gives it
# a display it does not use), so that nothing it seeds reaches another test's program.
nuv_add_test(test_links SOURCES test_links.cpp support/test_paths.cpp LIBS nuv_app_core
  TIMEOUT 120 WRAPPER "${CMAKE_CURRENT_SOURCE_DIR}/app/gui-session.sh" 96
  "${CMAKE_BINARY_DIR}/artifacts/links-registry/96dpi")
