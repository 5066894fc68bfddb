# Phone numbers, links, match keys and the CSV contact parser (fixtures in tests/data/csv).
nuv_add_test(test_phone_number SOURCES test_phone_number.cpp LIBS nuv_numbers TIMEOUT 60)
nuv_add_test(test_contacts_csv SOURCES test_contacts_csv.cpp LIBS nuv_numbers TIMEOUT 60)
