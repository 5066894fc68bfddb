# The SIP engine's tests.
set(NUV_TEST_SUPPORT "${CMAKE_CURRENT_SOURCE_DIR}/support/test_paths.cpp")
set(NUV_STACK_THREADS "${CMAKE_CURRENT_SOURCE_DIR}/support/stack_threads.cpp")

# EngineStart.TlsRootsHoldTheWholeStore reads the prefix's ROOT store, which other entries
# edit under the lock.
nuv_add_test(test_engine_start SOURCES test_engine_start.cpp ${NUV_TEST_SUPPORT} ${NUV_STACK_THREADS}
             LIBS nuv_engine LOCKS wine_root_store)
# The same program with the sound-failure hook set to a number and to a non-number.
foreach(hook 3 x)
  nuv_add_entry(test_engine_start_sndfail_${hook} TARGET test_engine_start
    ARGS --gtest_filter=EngineStart.StartsWithThreeTransports:EngineStart.TestHookIsLogged
    ENV NUV_TEST_SNDFAIL=${hook} WINEDEBUG=-all)
endforeach()

nuv_add_test(test_engine_log SOURCES test_engine_log.cpp ${NUV_TEST_SUPPORT} LIBS nuv_engine)
nuv_add_test(test_engine_events SOURCES test_engine_events.cpp LIBS nuv_engine)
nuv_add_test(test_engine_account_rules SOURCES test_engine_account_rules.cpp LIBS nuv_engine)
