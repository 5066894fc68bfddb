# The audio half of the Settings page: the decisions of the microphone test and the test
# tone as tables, under Wine.
nuv_add_test(test_audio_test_rules SOURCES test_audio_test_rules.cpp LIBS nuv_app_core TIMEOUT 60)

# The real program at 96 DPI with real sound devices (tests/audio/with-pulse.sh) and real SIP
# peers (tests/sip/with-kamailio.sh, baresip agents): the chosen devices in a call and after
# a restart, the level meter with the test tone, the speed dial, a missed call in History.
# Screenshots go to artifacts/audio/96dpi of the build tree.
add_executable(test_app_audio app/app_audio.cpp app/app_process.cpp support/test_paths.cpp)
target_include_directories(test_app_audio PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(test_app_audio PRIVATE nuv_gtest nuv_test_sip shell32)
add_dependencies(test_app_audio nuvphone)
add_test(NAME test_app_audio
  COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/sip/with-kamailio.sh" "${CMAKE_CURRENT_SOURCE_DIR}/audio/with-pulse.sh"
          "${CMAKE_CURRENT_SOURCE_DIR}/app/gui-session.sh" 96 "${CMAKE_BINARY_DIR}/artifacts/audio/96dpi"
          ${NUV_WINE_RUN} $<TARGET_FILE:test_app_audio>)
set_tests_properties(test_app_audio PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900
  ENVIRONMENT "WINEPREFIX=${NUV_WINEPREFIX};NUV_SOURCE_DIR=${CMAKE_SOURCE_DIR};NUV_BINARY_DIR=${CMAKE_BINARY_DIR}")
