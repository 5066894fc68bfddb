# Phone numbers, links, match keys and the CSV contact parser: one target per entry point.
set(NUV_NUMBERS_SOURCES "${NUV_ROOT}/numbers/phone_number.cpp" "${NUV_ROOT}/numbers/contacts_csv.cpp")
nuv_add_fuzz(fuzz_phone_normalize SOURCES fuzz_phone_normalize.cpp ${NUV_NUMBERS_SOURCES})
nuv_add_fuzz(fuzz_phone_link SOURCES fuzz_phone_link.cpp ${NUV_NUMBERS_SOURCES})
nuv_add_fuzz(fuzz_phone_key SOURCES fuzz_phone_key.cpp ${NUV_NUMBERS_SOURCES})
nuv_add_fuzz(fuzz_contacts_csv SOURCES fuzz_contacts_csv.cpp ${NUV_NUMBERS_SOURCES})
