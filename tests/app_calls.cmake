# Calls with the real program: under Wine and Xvfb at 96 DPI, its sound on PulseAudio's null
# sink (tests/audio/with-pulse.sh), against the tests' kamailio and baresip agents
# (tests/sip/with-kamailio.sh), driven by a Windows test driver (tests/app/app_calls.cpp).
# Screenshots go to artifacts/app-calls/96dpi of the build tree.
nuv_add_test(test_app_calls SOURCES app/app_calls.cpp app/app_process.cpp support/test_paths.cpp
  LIBS nuv_test_sip shell32 crypt32 PROGRAM
  WRAPPER ${NUV_WITH_KAMAILIO} ${NUV_WITH_PULSE}
          ${NUV_GUI_SESSION} 96 "${CMAKE_BINARY_DIR}/artifacts/app-calls/96dpi")
