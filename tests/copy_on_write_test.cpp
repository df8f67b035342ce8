// An export that must be written in place (a second hard link), on a
// copy-on-write file system: a btrfs made for the test on a loop device.
// There an overwrite takes new blocks, which no room reserved beforehand
// holds for, so a full disk could fail the write half way: the export is
// refused before anything changes; a file marked No_COW is written in place
// as on any other file system, unless a snapshot shares its blocks. Linux
// as root with mkfs.btrfs and loop devices only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "inspect_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// A btrfs mounted on a folder of its own for as long as this lives.
struct Btrfs {
    TempDir image;
    TempDir mount;
    bool mounted = false;
    Btrfs()
    {
        if (geteuid() != 0 || !on_path("mkfs.btrfs") || !on_path("btrfs") || !on_path("chattr")) return;
        const std::string file = image.file("fs.img");
        if (probe_status({"truncate", "-s", "200M", file}) != 0 || probe_status({"mkfs.btrfs", "-q", file}) != 0)
            return;
        mounted = probe_status({"mount", "-o", "loop", file, mount.path}) == 0;
    }
    ~Btrfs()
    {
        if (mounted) probe_status({"umount", mount.path});
    }
};

// Larger than btrfs keeps inline in its metadata: the file has blocks of
// its own for a snapshot to share.
const std::string OLD = std::string(65536, 'o') + "\n";

// `name` in `dir` with the old text and a second hard link, NAME.link; made
// No_COW first when asked (the flag takes only on an empty file).
void linked_file(const std::string& dir, const std::string& name, bool no_cow)
{
    const std::string path = dir + "/" + name;
    write_file(path, "");
    if (no_cow) ASSERT_EQ(probe_status({"chattr", "+C", path}), 0);
    write_file(path, OLD);
    ASSERT_EQ(link(path.c_str(), (path + ".link").c_str()), 0);
}

// Blocks of 4 KB at `offsets` of the file at `path`, written in place and
// flushed: each its own extent, as holes lie between them.
void write_blocks(const std::string& path, const std::vector<off_t>& offsets)
{
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_NE(fd, -1) << path;
    const std::string block(4096, 'f');
    for (const off_t offset : offsets) EXPECT_EQ(pwrite(fd, block.data(), block.size(), offset), 4096);
    EXPECT_EQ(fsync(fd), 0);
    close(fd);
}

TEST(CopyOnWrite, AnExportWrittenInPlaceOnlyWhereAnOverwriteTakesNoNewBlocks)
{
    const Btrfs btrfs;
    if (!btrfs.mounted) GTEST_SKIP() << "needs root, mkfs.btrfs, chattr and loop devices";
    Recorded recorded(TWO_WORDS, "20000");
    const std::string dir = btrfs.mount.path + "/sub";
    ASSERT_EQ(probe_status({"btrfs", "subvolume", "create", dir}), 0);
    write_file(dir + "/prog.s0", read_file(recorded.dir.file("prog.s0")));
    ASSERT_EQ(inspect(recorded.dir.path, {"--vcd", "new.vcd", "prog.s0"}).status, 0);
    const std::string vcd = read_file(recorded.dir.file("new.vcd"));

    linked_file(dir, "cow.vcd", false);
    linked_file(dir, "no_cow.vcd", true);
    linked_file(dir, "shared.vcd", true);
    write_file(dir + "/alone.vcd", OLD);
    // 64 extents, as many as one look at the map returns, then a hole longer
    // than all of them, then one more: once the snapshot shares them all,
    // the 64 are written again, and only the last stays shared.
    std::vector<off_t> first;
    for (off_t i = 0; i < 64; ++i) first.push_back(i * 8192);
    linked_file(dir, "far.vcd", true);
    ASSERT_EQ(truncate((dir + "/far.vcd").c_str(), 0), 0);
    write_blocks(dir + "/far.vcd", first);
    write_blocks(dir + "/far.vcd", {off_t{10} << 20});
    // A snapshot shares every block of the subvolume's files, No_COW or not;
    // a file written into the snapshot has blocks of its own again.
    const std::string snapshot = btrfs.mount.path + "/snap";
    ASSERT_EQ(probe_status({"btrfs", "subvolume", "snapshot", dir, snapshot}), 0);
    fs::remove(dir + "/no_cow.vcd");
    fs::remove(dir + "/no_cow.vcd.link");
    linked_file(dir, "no_cow.vcd", true);
    write_blocks(dir + "/far.vcd", first);
    const std::string far = read_file(dir + "/far.vcd");

    const std::string refused =
        ": it must be written in place, and on a copy-on-write file system a full disk could leave it part written\n";
    struct Case {
        const char* name;
        int status;
        std::string err;
        bool written;
    };
    const Case cases[] = {
        {"cow.vcd", 1, "ERROR: can't write output file cow.vcd" + refused, false},
        {"shared.vcd", 1, "ERROR: can't write output file shared.vcd" + refused, false},
        {"no_cow.vcd", 0, "", true},
        {"alone.vcd", 0, "", true},  // no link to keep: replaced by a rename
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        struct stat before;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        const RunResult run = inspect(dir, {"--vcd", c.name, "prog.s0"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(read_file(path) == (c.written ? vcd : OLD));
        if (before.st_nlink > 1) {
            EXPECT_TRUE(fs::equivalent(path, path + ".link"));
            EXPECT_TRUE(read_file(path + ".link") == (c.written ? vcd : OLD));
        }
    }
    {
        SCOPED_TRACE("far.vcd: a shared extent past a long hole");
        const RunResult run = inspect(dir, {"--vcd", "far.vcd", "prog.s0"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "ERROR: can't write output file far.vcd" + refused);
        EXPECT_TRUE(read_file(dir + "/far.vcd") == far);
    }
    EXPECT_EQ(probe_status({"btrfs", "subvolume", "delete", snapshot}), 0);
}

} // namespace
