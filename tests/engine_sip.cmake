# The SIP engine against real peers: the account and registration against the tests' kamailio,
# and the SIP-server guard with crafted requests from other loopback hosts. Each program starts
# the engine once; the registration program runs twice, with the test CA trusted at start and
# without it. Both take the CA in and out of the prefix's ROOT store, hence the lock.
# RES_OPTIONS: the test network has no name server, and a name that must not resolve
# ("x.invalid") then costs one short try instead of the resolver's default ten seconds.
set(NUV_SIP_WRAPPER "${CMAKE_CURRENT_SOURCE_DIR}/sip/with-kamailio.sh")
set(NUV_FAST_RESOLVER "RES_OPTIONS=timeout:1 attempts:1")

nuv_add_test(test_engine_registration SOURCES test_engine_registration.cpp
             LIBS nuv_engine nuv_test_sip WRAPPER ${NUV_SIP_WRAPPER} TIMEOUT 900
             LOCKS wine_root_store
             ENV "GTEST_FILTER=Registration.*" NUV_TEST_TRUST_CA=1 ${NUV_FAST_RESOLVER})
nuv_add_entry(test_engine_registration_untrusted TARGET test_engine_registration
  WRAPPER ${NUV_SIP_WRAPPER} ARGS --gtest_filter=UntrustedServer.* LOCKS wine_root_store
  ENV ${NUV_FAST_RESOLVER})

nuv_add_test(test_engine_guard SOURCES test_engine_guard.cpp
             LIBS nuv_engine nuv_test_sip WRAPPER ${NUV_SIP_WRAPPER} TIMEOUT 900 ENV ${NUV_FAST_RESOLVER})

# The time from engine_account_apply to the first registration (tests/bench/bench-engine-register.sh).
add_executable(bench_engine_register bench/bench_engine_register.cpp)
target_link_libraries(bench_engine_register PRIVATE nuv_engine nuv_test_sip)
