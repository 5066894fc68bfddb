// The engine's log file: banner, appending, rotation at 4 MiB, non-ASCII and over-long
// paths, and two threads writing across a rotation.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>

#include "engine/engine_internal.h"
#include "support/test_paths.h"

namespace {

const char banner[] =
    "---- Nuv Phone log. It contains full SIP messages: phone numbers, IP addresses and the\n"
    "---- digest authentication hashes of your SIP password. Do not share it publicly. ----\n";
const size_t limit = 4194304;

bool exists(const std::string &path)
{
    return GetFileAttributesW(test_widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

TEST(EngineLog, BannerAppendsAcrossStarts)
{
    std::string path = test_temp_dir("log-append") + "\\nuvphone.log";
    ASSERT_EQ(174u, strlen(banner));
    ASSERT_EQ(0, engine_log_start(path.c_str()));
    engine_log_write(3, "first run\n", 10);
    engine_log_close();
    ASSERT_EQ(0, engine_log_start(path.c_str()));
    engine_log_write(3, "second run\n", 11);
    engine_log_close();
    EXPECT_EQ(std::string(banner) + "first run\n" + banner + "second run\n", test_read_file(path));
}

TEST(EngineLog, RotatesAtTheLimit)
{
    std::string dir = test_temp_dir("log-rotate");
    std::string path = dir + "\\nuvphone.log";
    // A file 4 bytes short of the limit (the banner added at opening is not counted), and
    // an older generation to be replaced.
    ASSERT_EQ(0, test_write_file(path, std::string(limit - 4, 'a')));
    ASSERT_EQ(0, test_write_file(path + ".1", "stale"));
    ASSERT_EQ(0, engine_log_start(path.c_str()));
    engine_log_write(3, "0123456789", 10);
    engine_log_close();
    std::string old_gen = test_read_file(path + ".1");
    EXPECT_EQ(limit - 4 + strlen(banner), old_gen.size());
    EXPECT_EQ(banner, old_gen.substr(limit - 4));
    EXPECT_EQ(std::string(banner) + "0123456789", test_read_file(path));

    // A line that fills the limit exactly stays; the next one starts the new file.
    ASSERT_EQ(0, test_write_file(path, ""));
    ASSERT_EQ(0, engine_log_start(path.c_str()));
    std::string big(limit, 'b');
    engine_log_write(3, big.c_str(), (int)big.size());
    EXPECT_EQ(strlen(banner) + limit, test_read_file(path).size());
    engine_log_write(3, "x", 1);
    engine_log_close();
    EXPECT_EQ(limit + strlen(banner), test_read_file(path + ".1").size());
    EXPECT_EQ(std::string(banner) + "x", test_read_file(path));
}

// When the log cannot be moved aside, it ends with one line saying so instead of growing
// past the limit (or starting again with the banner before every line).
TEST(EngineLog, FailedRotationStopsTheLog)
{
    std::string dir = test_temp_dir("log-rotate-fails");
    std::string path = dir + "\\nuvphone.log";
    // A folder that is not empty under the old generation's name: neither removed nor
    // replaced by the rename.
    ASSERT_TRUE(CreateDirectoryW(test_widen(path + ".1").c_str(), nullptr));
    ASSERT_EQ(0, test_write_file(path + ".1\\keep", "x"));
    ASSERT_EQ(0, test_write_file(path, std::string(limit - 4, 'a')));
    ASSERT_EQ(0, engine_log_start(path.c_str()));
    engine_log_write(3, "0123456789", 10);
    EXPECT_EQ(0, engine_log_is_open());
    for (int i = 0; i < 3; i++)
        engine_log_write(3, "later\n", 6);
    engine_log_close();
    std::string log = test_read_file(path);
    std::string last = log.substr(limit - 4 + strlen(banner));
    EXPECT_EQ(0u, last.find("---- The log could not be moved aside to ")) << last;
    EXPECT_NE(std::string::npos, last.find("logging stops here. ----\n")) << last;
    EXPECT_EQ(last.size() - 1, last.find('\n')) << "one line, and nothing after it";
    EXPECT_EQ("x", test_read_file(path + ".1\\keep"));
}

TEST(EngineLog, PathsThatGiveNoLog)
{
    std::string dir = test_temp_dir("log-paths");
    struct Row {
        std::string path;
        int expected;
        const char *why;
    };
    const Row rows[] = {
        {dir + "\\missing\\nuvphone.log", -1, "folder does not exist"},
        {dir + "\\" + std::string(520, 'x') + ".log", -1, "longer than 511 bytes: never cut"},
        {"", -1, "empty"},
        {dir + "\\J\xC3\xBCrgen \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\\nuvphone.log", 0, "non-ASCII folder"},
    };
    CreateDirectoryW(test_widen(dir + "\\J\xC3\xBCrgen \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD").c_str(), nullptr);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(r.expected, engine_log_start(r.path.c_str()));
        EXPECT_EQ(r.expected == 0, engine_log_is_open() != 0);
        engine_log_write(3, "line\n", 5); // dropped when closed
        engine_log_close();
        if (r.expected == 0) {
            EXPECT_EQ(std::string(banner) + "line\n", test_read_file(r.path));
        }
    }
    // A cut path would have named this file: it must not exist.
    EXPECT_FALSE(exists(dir + "\\" + std::string(505, 'x')));
}

TEST(EngineLog, TwoThreadsAcrossRotation)
{
    std::string path = test_temp_dir("log-threads") + "\\nuvphone.log";
    ASSERT_EQ(0, engine_log_start(path.c_str()));
    // Each thread writes 3 MiB of whole lines; together they cross the limit once.
    static const int lines = 3 * 1024 * 1024 / 64;
    auto writer = [](LPVOID arg) -> DWORD {
        char line[64];
        memset(line, *(char *)arg, 63);
        line[63] = '\n';
        for (int i = 0; i < lines; i++)
            engine_log_write(3, line, 64);
        return 0;
    };
    char a = 'A', b = 'B';
    HANDLE t1 = CreateThread(nullptr, 0, writer, &a, 0, nullptr);
    HANDLE t2 = CreateThread(nullptr, 0, writer, &b, 0, nullptr);
    WaitForSingleObject(t1, INFINITE);
    WaitForSingleObject(t2, INFINITE);
    CloseHandle(t1);
    CloseHandle(t2);
    engine_log_close();

    std::string old_gen = test_read_file(path + ".1"), cur = test_read_file(path);
    ASSERT_EQ(0u, old_gen.find(banner));
    ASSERT_EQ(0u, cur.find(banner));
    EXPECT_LE(old_gen.size() - (sizeof banner - 1), limit);
    std::string all = old_gen.substr(sizeof banner - 1) + cur.substr(sizeof banner - 1);
    ASSERT_EQ((size_t)lines * 2 * 64, all.size());
    int count[2] = {0, 0};
    for (size_t off = 0; off < all.size(); off += 64) {
        char c = all[off];
        ASSERT_TRUE(c == 'A' || c == 'B') << "at " << off;
        ASSERT_EQ(std::string(63, c) + "\n", all.substr(off, 64)) << "torn line at " << off;
        count[c - 'A']++;
    }
    EXPECT_EQ(lines, count[0]);
    EXPECT_EQ(lines, count[1]);
}
