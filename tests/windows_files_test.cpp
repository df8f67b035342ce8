// The Windows programs, under Windows or Wine, on names that Windows reads
// its own way: a port's or the console's name (aux.s0, COM1) is refused
// before anything opens it, since opening it waits on the port; NUL stays
// the null device; and one file spelled in the forms the system allows
// (\\?\, \\.\, another case) is one file, as on Linux.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "inspect_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string HINT = "Try 'quorin-inspect --help' for more information.\n";

// The folder's entries, sorted (run_program's own files are gone by now).
std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<std::string> RECORDED = {"prog.s0", "prog.stk"};

// A full path name as Windows writes it: drive letter and backslashes.
std::string windows_path(const std::string& path)
{
    std::string full = fs::absolute(path).string();
    std::replace(full.begin(), full.end(), '/', '\\');
    return full;
}

// Wine's own spelling of a folder, \\?\unix\ and its name on the host;
// empty on Windows, which has none.
std::string wine_unix_path(const std::string& path)
{
    using UnixName = char* (*)(const wchar_t*);
    const auto unix_name =
        reinterpret_cast<UnixName>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
    if (unix_name == nullptr) return "";
    char* name = unix_name(fs::absolute(path).wstring().c_str());
    if (name == nullptr) return "";
    std::string spelled = std::string("\\\\?\\unix") + name;
    HeapFree(GetProcessHeap(), 0, name);
    std::replace(spelled.begin(), spelled.end(), '/', '\\');
    return spelled;
}

bool starts_ends(const std::string& text, const std::string& start, const std::string& end)
{
    return text.size() >= start.size() + end.size() && text.compare(0, start.size(), start) == 0 &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A port's name is refused as a file that does not open, in quorin's own
// words; NUL.stk is the null device, read as an empty file. Nothing is made.
TEST(WindowsFiles, QuorinRefusesAPortsNameAndReadsNul)
{
    TempDir dir;
    const std::string roots[] = {
        "aux", "AUX", "Aux. ", "aux .x", "com1", "COM9", "Com5", "lpt1", "LPT3", "con", "prn", "COM1:",
        "C:aux", windows_path(dir.path) + "\\com4", windows_path(dir.path) + "\\aux",
    };
    for (const std::string& root : roots) {
        SCOPED_TRACE(root);
        const RunResult run = run_quorin_binary(dir.path, {root, "2000"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "ERROR: Can't open input file " + root + ".stk\n");
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(entries(dir.path).empty());
    }
    for (const std::string& root : {std::string("nul"), std::string("NUL"), windows_path(dir.path) + "\\Nul"}) {
        SCOPED_TRACE(root);
        const RunResult run = run_quorin_binary(dir.path, {root, "2000"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "ERROR: no program words in input file\n");
        EXPECT_TRUE(entries(dir.path).empty());
    }
}

// A port's name, as an input or an export, is refused before anything is
// written. An export to NUL goes nowhere, as one to /dev/null does, and a
// stacked file NUL reads as an empty one.
TEST(WindowsFiles, InspectRefusesAPortsNameAndKeepsNul)
{
    Recorded recorded(read_file(EXAMPLES_DIR "/blink.stk"), "2000");
    const std::string folder = windows_path(recorded.dir.path);
    const std::string device = ": a device name on Windows, not a file\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--check-stk", "COM1"}, "ERROR: COM1" + device},
        {{"--check-stk", "aux.stk", "--bank", "2000"}, "ERROR: aux.stk" + device},
        {{"LPT2.s0"}, "ERROR: LPT2.s0" + device},
        {{"--svf", "out.svf", folder + "\\Com3.s0"}, "ERROR: " + folder + "\\Com3.s0" + device},
        {{"--stk", "con.stk", "--bank", "2000", "prog.s0"}, "ERROR: con.stk" + device},
        {{"--svf", "com1.svf", "prog.s0"}, "ERROR: can't write output file com1.svf" + device},
        {{"--xsvf", "PRN", "prog.s0"}, "ERROR: can't write output file PRN" + device},
        {{"--vcd", "aux .vcd", "prog.s0"}, "ERROR: can't write output file aux .vcd" + device},
        {{"--svf", "out.svf", "--vcd", "CON", "prog.s0"}, "ERROR: can't write output file CON" + device},
        {{"--svf", folder + "\\LPT9.svf", "prog.s0"},
         "ERROR: can't write output file " + folder + "\\LPT9.svf" + device},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(message);
        const RunResult run = inspect(recorded.dir.path, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(entries(recorded.dir.path), RECORDED);
    }

    const RunResult report = inspect(recorded.dir.path, {"prog.s0"});
    ASSERT_EQ(report.status, 0) << report.err;
    const std::vector<std::string> nul_exports[] = {
        {"--svf", "NUL"},
        {"--xsvf", "nul.xsvf"},
        {"--vcd", "Nul .vcd"},
        {"--svf", folder + "\\nul.svf"},
    };
    for (std::vector<std::string> args : nul_exports) {
        SCOPED_TRACE(args[1]);
        args.push_back("prog.s0");
        const RunResult run = inspect(recorded.dir.path, args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, report.out);
        EXPECT_EQ(entries(recorded.dir.path), RECORDED);
    }
    write_file(recorded.dir.file("empty.stk"), "");
    const RunResult empty = inspect(recorded.dir.path, {"--check-stk", "empty.stk"});
    const RunResult nul = inspect(recorded.dir.path, {"--check-stk", "NUL"});
    EXPECT_EQ(nul.status, empty.status);
    ASSERT_EQ(empty.out.compare(0, 9, "empty.stk"), 0) << empty.out;
    EXPECT_EQ(nul.out, "NUL" + empty.out.substr(9));
    EXPECT_EQ(nul.err, "");
}

// Two exports onto one new file, whichever way the second is spelled, are
// refused as on Linux, and nothing is written; so is an export onto the
// recording read.
TEST(WindowsFiles, OneFileSpelledAnyWayIsOneFile)
{
    Recorded recorded(read_file(EXAMPLES_DIR "/blink.stk"), "2000");
    const std::string folder = windows_path(recorded.dir.path);
    std::vector<std::string> folders = {"\\\\?\\" + folder, "\\\\.\\" + folder, folder + "\\sub\\..",
                                        "\\\\.\\" + folder + "\\sub\\..", folder + "\\."};
    const std::string unix_folder = wine_unix_path(recorded.dir.path);
    if (!unix_folder.empty()) folders.push_back(unix_folder);
    for (const std::string& spelled : folders)
        for (const std::string& name : {"a.svf", "A.SVF", "a.Svf"}) {
            // Wine's \\?\unix\ names are the host's, whose case counts.
            if (spelled == unix_folder && name != std::string("a.svf")) continue;
            SCOPED_TRACE(spelled + "\\" + name);
            const RunResult run =
                inspect(recorded.dir.path, {"--svf", "a.svf", "--vcd", spelled + "\\" + name, "prog.s0"});
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "quorin-inspect: two exports name the same file a.svf\n" + HINT);
            EXPECT_EQ(entries(recorded.dir.path), RECORDED);

            const std::string input = spelled + "\\" + (name[0] == 'a' ? "prog.s0" : "PROG.S0");
            const RunResult onto = inspect(recorded.dir.path, {"--xsvf", input, "prog.s0"});
            EXPECT_EQ(onto.status, 2);
            EXPECT_TRUE(starts_ends(onto.err, "quorin-inspect: the export ", " would overwrite an input\n" + HINT))
                << onto.err;
        }
    // NUL twice is one device, as /dev/null twice is one file.
    const RunResult nul = inspect(recorded.dir.path, {"--svf", "NUL", "--vcd", "nul.vcd", "prog.s0"});
    EXPECT_EQ(nul.status, 2);
    EXPECT_EQ(nul.err, "quorin-inspect: two exports name the same file NUL\n" + HINT);
    // Other files in the same folder are other files.
    const RunResult two =
        inspect(recorded.dir.path, {"--svf", "a.svf", "--vcd", "\\\\?\\" + folder + "\\b.vcd", "prog.s0"});
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(entries(recorded.dir.path), (std::vector<std::string>{"a.svf", "b.vcd", "prog.s0", "prog.stk"}));
    EXPECT_EQ(read_file(recorded.dir.file("prog.s0")).size(), 114700u);
}

// The file index of `path` (another file under the name shows as another
// index); 0 when it does not open.
unsigned long long file_index(const std::string& path)
{
    HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info) != 0;
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return known ? (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
}

// An export that another program holds open without sharing its deletion
// (a waveform open in a viewer) cannot be replaced: the run says so before
// any other export is replaced, and every file stays as it was.
TEST(WindowsFiles, ExportsAreAllOrNoneWhenOneIsHeldOpen)
{
    Recorded recorded(read_file(EXAMPLES_DIR "/blink.stk"), "2000");
    for (const char* name : {"o.svf", "o.xsvf", "o.vcd"}) write_file(recorded.dir.file(name), "old\n");
    HANDLE viewer = CreateFileA(recorded.dir.file("o.vcd").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
    const RunResult run =
        inspect(recorded.dir.path, {"--svf", "o.svf", "--xsvf", "o.xsvf", "--vcd", "o.vcd", "prog.s0"});
    CloseHandle(viewer);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ERROR: can't write output file o.vcd: Permission denied\n");
    for (const char* name : {"o.svf", "o.xsvf", "o.vcd"})
        EXPECT_EQ(read_file(recorded.dir.file(name)), "old\n") << name;
    EXPECT_EQ(entries(recorded.dir.path),
              (std::vector<std::string>{"o.svf", "o.vcd", "o.xsvf", "prog.s0", "prog.stk"}));
    // Let go, the same run replaces all three.
    const RunResult again =
        inspect(recorded.dir.path, {"--svf", "o.svf", "--xsvf", "o.xsvf", "--vcd", "o.vcd", "prog.s0"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_file(recorded.dir.file("o.svf")).rfind("! prog.s0 ", 0), 0u);
}

// quorin.exe replaces its recording whole, by a move of a flushed
// temporary file onto the name; a file with a second hard link, or one that
// another program holds open without sharing its deletion, is written in
// place, and every name of it gets the recording.
TEST(WindowsFiles, QuorinReplacesItsRecordingWhole)
{
    Recorded recorded(read_file(EXAMPLES_DIR "/blink.stk"), "2000");
    const std::string recording = recorded.dir.file("prog.s0");
    const std::string good = read_file(recording);
    write_file(recording, "old\n");
    const unsigned long long before = file_index(recording);
    ASSERT_EQ(run_quorin_binary(recorded.dir.path, {"prog", "2000"}).status, 0);
    EXPECT_TRUE(read_file(recording) == good);
    EXPECT_NE(file_index(recording), before) << "written in place";
    EXPECT_EQ(entries(recorded.dir.path), RECORDED);

    ASSERT_NE(CreateHardLinkA(recorded.dir.file("other.s0").c_str(), recording.c_str(), nullptr), 0);
    write_file(recording, "old\n");
    const unsigned long long linked = file_index(recording);
    ASSERT_EQ(run_quorin_binary(recorded.dir.path, {"prog", "2000"}).status, 0);
    EXPECT_EQ(file_index(recording), linked);
    EXPECT_TRUE(read_file(recorded.dir.file("other.s0")) == good);
    std::filesystem::remove(recorded.dir.file("other.s0"));

    HANDLE holder = CreateFileA(recording.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const RunResult held = run_quorin_binary(recorded.dir.path, {"prog", "2000"});
    CloseHandle(holder);
    EXPECT_EQ(held.status, 0) << held.err;
    EXPECT_TRUE(read_file(recording) == good);
    EXPECT_EQ(entries(recorded.dir.path), RECORDED);
}

} // namespace
