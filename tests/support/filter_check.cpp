// Every test program fails when a pattern of its GoogleTest filter names no test that runs:
// a case renamed or removed would otherwise drop out of the ctest entry that names it, while
// the entry's other cases still pass. (A filter that matches nothing at all runs no
// environment; tests/CMakeLists.txt fails those entries on their "Running 0 tests".)
#include <gtest/gtest.h>

#include <string>

namespace {

// GoogleTest's own pattern rule: '*' any run of characters, '?' any one.
bool pattern_matches(const char* pattern, const char* name)
{
    if (*pattern == '*')
        return pattern_matches(pattern + 1, name)
               || (*name && pattern_matches(pattern, name + 1));
    if (!*pattern)
        return !*name;
    return *name && (*pattern == '?' || *pattern == *name) && pattern_matches(pattern + 1, name + 1);
}

bool pattern_names_a_test(const std::string& pattern)
{
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); i++) {
        const ::testing::TestSuite* suite = unit->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); j++) {
            const ::testing::TestInfo* test = suite->GetTestInfo(j);
            const std::string name = std::string(suite->name()) + "." + test->name();
            if (test->should_run() && pattern_matches(pattern.c_str(), name.c_str()))
                return true;
        }
    }
    return false;
}

class FilterCheck : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The filter: positive patterns, then after a '-' the negative ones, ':' between.
        const std::string filter = GTEST_FLAG_GET(filter);
        const std::string positive = filter.substr(0, filter.find('-'));
        size_t from = 0;
        while (from < positive.size()) {
            size_t end = positive.find(':', from);
            if (end == std::string::npos)
                end = positive.size();
            const std::string pattern = positive.substr(from, end - from);
            from = end + 1;
            if (!pattern.empty() && !pattern_names_a_test(pattern))
                ADD_FAILURE() << "the filter's pattern \"" << pattern
                              << "\" names no test that runs";
        }
    }
};

::testing::Environment* const filter_check = ::testing::AddGlobalTestEnvironment(new FilterCheck);

}  // namespace
