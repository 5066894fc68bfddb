# The audio half of the Settings page: the decisions of the microphone test and the test
# tone as tables, under Wine.
nuv_add_test(test_audio_test_rules SOURCES test_audio_test_rules.cpp LIBS nuv_app_core TIMEOUT 60)
