# The program's engine-event sink on a message-only window: posted copies and the coalescing
# of refused-request reports.
nuv_add_test(test_engine_sink SOURCES test_engine_sink.cpp support/entry_stubs.cpp LIBS nuv_app_ui TIMEOUT 60)
