# The engine's text parser: the name-address of a From value or a Refer-To target.
nuv_add_fuzz(fuzz_name_addr SOURCES fuzz_name_addr.cpp "${NUV_ROOT}/engine/engine_text.cpp")
