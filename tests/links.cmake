# Links and start with Windows: what an arriving link does, as a table, and the registration
# against the real registry of a prefix of the test's own (the session's, which also gives it
# a display it does not use), so that nothing it seeds reaches another test's program.
nuv_add_test(test_links SOURCES test_links.cpp support/test_paths.cpp LIBS nuv_app_core
  TIMEOUT 900 WRAPPER "${CMAKE_CURRENT_SOURCE_DIR}/app/gui-session.sh" 96
  "${CMAKE_BINARY_DIR}/artifacts/links-registry/96dpi")

# The real program under Wine and Xvfb at 96 DPI, driven from outside: links handed over by
# second starts (one during a call to a baresip agent through the tests' kamailio) and given
# with --tray, the Settings page's two boxes and the first-run defaults, each against the
# session's own registry.
nuv_add_test(test_app_links SOURCES app/app_links.cpp app/app_process.cpp support/test_paths.cpp
  LIBS nuv_test_sip shell32 PROGRAM
  WRAPPER ${NUV_WITH_KAMAILIO} ${NUV_GUI_SESSION} 96 "${CMAKE_BINARY_DIR}/artifacts/links/96dpi")

# The memory benchmark of many calls placed and ended through the window
# (tools/bench-app-calls.sh).
add_executable(bench_app_calls bench/bench_app_calls.cpp app/app_process.cpp support/test_paths.cpp)
target_include_directories(bench_app_calls PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/app"
  "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(bench_app_calls PRIVATE nuv_test_sip psapi)
add_dependencies(bench_app_calls nuvphone)
