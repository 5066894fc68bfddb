# The audio half of the Settings page: the decisions of the microphone test and the test
# tone as tables, under Wine.
nuv_add_test(test_audio_test_rules SOURCES test_audio_test_rules.cpp LIBS nuv_app_core TIMEOUT 60)

# The real program at 96 DPI with real sound devices (tests/audio/with-pulse.sh) and real SIP
# peers (tests/sip/with-kamailio.sh, baresip agents): the chosen devices in a call and after
# a restart, the level meter with the test tone, the speed dial, a missed call in History.
# Screenshots go to artifacts/audio/96dpi of the build tree.
nuv_add_test(test_app_audio SOURCES app/app_audio.cpp app/app_process.cpp support/test_paths.cpp
  LIBS nuv_test_sip shell32 PROGRAM
  WRAPPER ${NUV_WITH_KAMAILIO} ${NUV_WITH_PULSE}
          ${NUV_GUI_SESSION} 96 "${CMAKE_BINARY_DIR}/artifacts/audio/96dpi")
