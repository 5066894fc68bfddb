# The program's end with real peers (tests/app/app_exit.cpp): Exit from the tray while a call
# is up, and a start at once after Exit. The real program under Wine and Xvfb at 96 DPI
# without sound devices, signed in at the tests' kamailio with a baresip agent
# (tests/sip/with-kamailio.sh).
add_executable(test_app_exit app/app_exit.cpp app/app_process.cpp support/test_paths.cpp
  bridge/agent_client.cpp)
target_include_directories(test_app_exit PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(test_app_exit PRIVATE nuv_gtest nuv_test_sip shell32 ws2_32)
add_dependencies(test_app_exit nuvphone)
add_test(NAME test_app_exit
  COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/sip/with-kamailio.sh"
          "${CMAKE_CURRENT_SOURCE_DIR}/app/gui-session.sh" 96 "${CMAKE_BINARY_DIR}/artifacts/exit/96dpi"
          ${NUV_WINE_RUN} $<TARGET_FILE:test_app_exit>)
set_tests_properties(test_app_exit PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900
  ENVIRONMENT "WINEPREFIX=${NUV_WINEPREFIX};NUV_SOURCE_DIR=${CMAKE_SOURCE_DIR};NUV_BINARY_DIR=${CMAKE_BINARY_DIR}")
