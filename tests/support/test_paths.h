// Temporary folders and whole-file reads for the tests (UTF-8 paths).
#pragma once

#include <string>

// A fresh, empty folder under the system's temporary folder, named after tag and the
// process id. UTF-8.
std::string test_temp_dir(const char *tag);
// The whole file at a UTF-8 path, or "" when it cannot be read.
std::string test_read_file(const std::string &path);
// Writes bytes to a UTF-8 path, replacing it. 0 or -1.
int test_write_file(const std::string &path, const std::string &bytes);
std::wstring test_widen(const std::string &utf8);
// Removes a folder with everything in it.
void test_remove_tree(const std::wstring &dir);
