# The call screens of the real program on real calls: a baresip agent calls the phone signed
# in at the tests' kamailio (tests/sip/with-kamailio.sh), with PulseAudio's null sink as its
# sound devices (tests/audio/with-pulse.sh), under Wine and Xvfb at 96 and 144 DPI
# (tests/app/gui-session.sh). The screenshots go to artifacts/calls/<dpi>dpi/ of the build
# tree and join the window tests' contact sheet (app.cmake).
nuv_add_test(test_app_call_screens SOURCES app/app_call_screens.cpp app/app_shots.cpp
  app/app_process.cpp support/test_paths.cpp LIBS nuv_test_sip nuv_app_core shell32
  PROGRAM NO_ENTRY)
foreach(dpi 96 144)
  nuv_add_entry(test_app_call_screens_${dpi} TARGET test_app_call_screens SETUP app_screens
    WRAPPER ${NUV_WITH_KAMAILIO} ${NUV_WITH_PULSE}
            ${NUV_GUI_SESSION} ${dpi} "${CMAKE_BINARY_DIR}/artifacts/calls/${dpi}dpi")
endforeach()
