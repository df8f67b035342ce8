// ROOT_NAME as people type it: spaces, absolute paths and, on Windows, drive
// letters and backslashes. The name reaches quorin intact and is used whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// The path as the host writes it: backslashes on Windows.
std::string native(std::string path)
{
#ifdef _WIN32
    for (char& c : path)
        if (c == '/') c = '\\';
#endif
    return path;
}

TEST(RootName, SpacesDirectoriesAndDrivesAreKept)
{
    TempDir dir;
    const std::string stk = read_file(EXAMPLES_DIR "/blink.stk");
    write_file(dir.file("prog.stk"), stk);
    ASSERT_EQ(run_quorin_binary(dir.path, {"prog", "2000"}).status, 0);
    const std::string expected = read_file(dir.file("prog.s0"));
    ASSERT_EQ(expected.size(), 114700u);

    // On Windows the absolute one starts with a drive letter.
    const std::string roots[] = {
        "rev b/prog",
        native("rev b/prog"),
        " two  spaces/pro g",
        native(dir.path + "/boards/rev b/prog"),
    };
    for (const std::string& root : roots) {
        SCOPED_TRACE(root);
        const fs::path base = fs::path(root).is_absolute() ? fs::path(root) : fs::path(dir.path) / root;
        fs::create_directories(base.parent_path());
        write_file(base.string() + ".stk", stk);
        fs::remove(base.string() + ".s0");

        const RunResult run = run_quorin_binary(dir.path, {root, "2000"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(read_file(base.string() + ".s0"), expected);

        const RunResult missing = run_quorin_binary(dir.path, {root + " missing", "2000"});
        EXPECT_EQ(missing.status, 1);
        EXPECT_EQ(missing.err, "ERROR: Can't open input file " + root + " missing.stk\n");
    }
}

} // namespace
