# The incoming-call pop-up: its decisions as tables, its painting read back from memory
# bitmaps (saved beside the other views for the paint contact sheet), and the real program
# under Wine and Xvfb ringing, answered, declined and missed through kamailio and a baresip
# agent (test_app_toast). Also the call benchmark (tests/bench/bench-toast-calls.sh).
nuv_add_test(test_toast_rules SOURCES test_toast_rules.cpp LIBS nuv_app_core TIMEOUT 60)
nuv_add_test(test_paint_toast SOURCES test_paint_toast.cpp ${NUV_PAINT_CANVAS}
  LIBS nuv_app_ui TIMEOUT 120)
add_dependencies(test_paint_toast nuvphone)
set_tests_properties(test_paint_toast PROPERTIES FIXTURES_SETUP paint_screens)
