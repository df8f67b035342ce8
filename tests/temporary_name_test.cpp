// The hidden names of both programs' temporary files, both ways: a name a
// run makes gives back its process ID, and nothing else in a folder is taken
// for a run's (the ID goes to kill(), where 0 and -1 name process groups and
// every process).
#include <gtest/gtest.h>

#include <string>

#include "temporary_name.h"

namespace {

TEST(TemporaryName, GivesBackTheProcessIdItWasMadeWith)
{
    const std::pair<long, int> cases[] = {{1, 0}, {4194304, 99}, {2147483647, 7}};
    for (const auto& [pid, attempt] : cases) {
        char name[TEMPORARY_NAME_CAPACITY];
        put_temporary_name(name, INSPECT_TEMPORARY_PREFIX, pid, attempt);
        SCOPED_TRACE(name);
        EXPECT_EQ(std::string(name), ".quorin-inspect." + std::to_string(pid) + "." + std::to_string(attempt));
        EXPECT_EQ(temporary_name_pid(name, INSPECT_TEMPORARY_PREFIX), pid);
    }
}

// quorin's own names are made by the same writer, under its own prefix, and
// neither program takes the other's for its own.
TEST(TemporaryName, QuorinsNamesCarryTheirOwnPrefix)
{
    char name[TEMPORARY_NAME_CAPACITY];
    put_temporary_name(name, QUORIN_TEMPORARY_PREFIX, 4194304, 99);
    EXPECT_EQ(std::string(name), ".quorin.4194304.99");
    EXPECT_EQ(temporary_name_pid(name, QUORIN_TEMPORARY_PREFIX), 4194304);
    EXPECT_EQ(temporary_name_pid(name, INSPECT_TEMPORARY_PREFIX), 0);
}

TEST(TemporaryName, NothingElseIsARunsName)
{
    const char* const others[] = {
        ".quorin-inspect.0.0",           // process group
        ".quorin-inspect.-1.0",          // every process
        ".quorin-inspect.+5.0",
        ".quorin-inspect.05.0",          // not as a run writes it
        ".quorin-inspect.5.01",
        ".quorin-inspect.2147483648.0",  // past any process ID
        ".quorin-inspect.99999999999999999999.0",
        ".quorin-inspect.5.",
        ".quorin-inspect.5",
        ".quorin-inspect..0",
        ".quorin-inspect.5.0.bak",
        ".quorin-inspect.5.0 ",
        ".quorin-inspect.5x.0",
        ".quorin-inspect.5.99999999999",
        ".quorin.5.0",                   // quorin's own
        "quorin-inspect.5.0",
        "",
    };
    for (const char* name : others)
        EXPECT_EQ(temporary_name_pid(name, INSPECT_TEMPORARY_PREFIX), 0) << '"' << name << '"';
}

} // namespace
