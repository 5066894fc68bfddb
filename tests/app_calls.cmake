# Calls with the real program: under Wine and Xvfb at 96 DPI, its sound on PulseAudio's null
# sink (tests/audio/with-pulse.sh), against the tests' kamailio and baresip agents
# (tests/sip/with-kamailio.sh), driven by a Windows test driver (tests/app/app_calls.cpp).
# Screenshots go to artifacts/app-calls/96dpi of the build tree.
add_executable(test_app_calls app/app_calls.cpp app/app_process.cpp support/test_paths.cpp)
target_include_directories(test_app_calls PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(test_app_calls PRIVATE nuv_gtest nuv_test_sip shell32 crypt32)
add_dependencies(test_app_calls nuvphone)
add_test(NAME test_app_calls
  COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/sip/with-kamailio.sh"
          "${CMAKE_CURRENT_SOURCE_DIR}/audio/with-pulse.sh"
          "${CMAKE_CURRENT_SOURCE_DIR}/app/gui-session.sh" 96 "${CMAKE_BINARY_DIR}/artifacts/app-calls/96dpi"
          ${NUV_WINE_RUN} $<TARGET_FILE:test_app_calls>)
set_tests_properties(test_app_calls PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900
  ENVIRONMENT "WINEPREFIX=${NUV_WINEPREFIX};NUV_SOURCE_DIR=${CMAKE_SOURCE_DIR};NUV_BINARY_DIR=${CMAKE_BINARY_DIR}")
