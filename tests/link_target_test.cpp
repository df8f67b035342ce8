// Where a chain of symbolic links leads, judged against the kernel's own
// walk: the name reached is the file that opening the first name opens, the
// chain ends where the kernel would stop, and a link rewritten while it is
// read never gives a name cut short.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host_support.h"
#include "link_target.h"

namespace {

bool same_identity(const std::string& a, const std::string& b)
{
    struct stat x, y;
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::string followed(const std::string& name, LinkEnd& end, int& links)
{
    const LinkWalk walk = follow_links(name.c_str());
    end = walk.end;
    links = walk.links;
    const std::string reached = walk.path != nullptr ? walk.path : "";
    std::free(walk.path);
    return reached;
}

// A chain of `count` links in `dir`, each relative to the one after it:
// l0 -> l1 -> ... -> the file.
std::string chain_of(const TempDir& dir, int count, const std::string& file)
{
    std::string next = file;
    for (int k = count - 1; k >= 0; --k) {
        const std::string link = "l" + std::to_string(k);
        EXPECT_EQ(symlink(next.c_str(), dir.file(link).c_str()), 0);
        next = link;
    }
    return next;
}

TEST(LinkTarget, EndsWhereTheKernelsOwnWalkEnds)
{
    TempDir dir;
    write_file(dir.file("file"), "x");
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("sub/deeper").c_str(), 0755), 0);
    write_file(dir.file("sub/deeper/far"), "y");
    // Relative links are read from the link's own folder, not the caller's.
    ASSERT_EQ(symlink("deeper/far", dir.file("sub/down").c_str()), 0);
    ASSERT_EQ(symlink("sub/down", dir.file("into").c_str()), 0);
    ASSERT_EQ(symlink("../../file", dir.file("sub/deeper/up").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("sub/deeper/up").c_str(), dir.file("absolute").c_str()), 0);
    ASSERT_EQ(symlink("nothing", dir.file("dangling").c_str()), 0);
    ASSERT_EQ(symlink("self", dir.file("self").c_str()), 0);

    struct Row {
        const char* name;
        LinkEnd end;
        int links;
        const char* reached;  // relative to the folder; "" for no name
    };
    const Row rows[] = {
        {"file", LinkEnd::Name, 0, "file"},
        {"into", LinkEnd::Name, 2, "sub/deeper/far"},
        {"absolute", LinkEnd::Name, 2, "file"},
        {"dangling", LinkEnd::NoFile, 1, "nothing"},
        {"self", LinkEnd::Loop, 40, ""},
        {"missing", LinkEnd::NoFile, 0, "missing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LinkEnd end;
        int links = -1;
        const std::string reached = followed(dir.file(row.name), end, links);
        EXPECT_EQ(end, row.end);
        if (row.end == LinkEnd::Loop) {
            EXPECT_EQ(reached, "");
            continue;
        }
        EXPECT_EQ(links, row.links);
        const std::string expected = dir.file(row.reached);
        if (row.end == LinkEnd::Name) EXPECT_TRUE(same_identity(reached, expected)) << reached;
        else EXPECT_EQ(reached.substr(reached.rfind('/')), expected.substr(expected.rfind('/')));
    }
}

// The kernel follows 40 links and no more; so does the walk.
TEST(LinkTarget, FollowsTheKernelsBoundOnAChain)
{
    for (const int count : {40, 41}) {
        TempDir dir;
        write_file(dir.file("file"), "x");
        const std::string first = dir.file(chain_of(dir, count, "file"));
        const bool opens = access(first.c_str(), F_OK) == 0;
        LinkEnd end;
        int links = 0;
        const std::string reached = followed(first, end, links);
        SCOPED_TRACE(count);
        EXPECT_EQ(end, opens ? LinkEnd::Name : LinkEnd::Loop);
        if (opens) {
            EXPECT_EQ(links, count);
            EXPECT_TRUE(same_identity(reached, dir.file("file")));
        }
    }
}

// /proc's links stand for open files; their text is no name to replace.
TEST(LinkTarget, StopsAtTheLinksOfOpenFiles)
{
    for (const char* name : {"/proc/self/fd/1", "/dev/stdout"}) {
        struct stat info;
        if (lstat(name, &info) != 0) GTEST_SKIP() << name << " is not on this system";
        LinkEnd end;
        int links = 0;
        EXPECT_EQ(followed(name, end, links), "") << name;
        EXPECT_EQ(end, LinkEnd::ProcessLink) << name;
    }
}

// A link rewritten between its size being read and its text: the walk gives
// one whole name it held, or says the link cannot be read, never a name cut
// at the old size.
TEST(LinkTarget, ALinkRewrittenWhileReadGivesAWholeNameOrNone)
{
    TempDir dir;
    const std::string shorter = "a";
    const std::string longer = "a-much-longer-name-than-the-first";
    write_file(dir.file(shorter), "x");
    write_file(dir.file(longer), "y");
    const std::string link = dir.file("link");
    ASSERT_EQ(symlink(shorter.c_str(), link.c_str()), 0);
    std::atomic<bool> done{false};
    std::thread rewriter([&] {
        const std::string staged = dir.file("staged");
        for (bool flip = true; !done; flip = !flip) {
            if (symlink((flip ? longer : shorter).c_str(), staged.c_str()) == 0) rename(staged.c_str(), link.c_str());
        }
    });
    int cut = 0, unreadable = 0;
    for (int round = 0; round < 20000; ++round) {
        LinkEnd end;
        int links = 0;
        const std::string reached = followed(link, end, links);
        if (end == LinkEnd::Unreadable) ++unreadable;
        else if (end != LinkEnd::Name || (reached != dir.file(shorter) && reached != dir.file(longer))) ++cut;
    }
    done = true;
    rewriter.join();
    EXPECT_EQ(cut, 0);
    // Only a rewrite that lands between the two reads makes the walk refuse.
    RecordProperty("unreadable", unreadable);
}

} // namespace
