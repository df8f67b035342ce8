// Both programs when an allocation of their own fails, each allocation of a
// run in turn: the run either does without it (a link it cannot follow is
// written through in place) and ends as it would have, or it ends with
// status 1 and one line that says memory ran out, every file it was to
// write as it was before. Never a crash, a partial file, a hidden file left
// behind, or another error in its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "inspect_support.h"
#include "srecord_writer.h"
#include "stream_sequencer.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

struct MemoryCase {
    const char* title;
    const char* binary;
    std::vector<std::string> env;   // NAME=VALUE for the run
    std::vector<std::string> args;
    std::vector<const char*> outputs;  // each there before the run with old text, unless `fresh`
    bool fresh;
};

// A recording of the two words that every check but the last passes: TMS
// falls in the held reset near the image's end, so the slow road names it.
std::string damaged_recording()
{
    auto image = std::make_unique<ClockImage>();
    compose_stream(read_words(TWO_WORDS, 0x20000), *image);
    image->bytes[IMAGE_BYTES - 100] = 0;
    auto text = std::make_unique<SRecordText>();
    write_srecord_image(*image, *text);
    return std::string(text->chars.begin(), text->chars.end());
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
    std::vector<std::string> files;  // each output's bytes, "(none)" when absent
};

std::string bytes_or_none(const std::string& path) { return fs::exists(path) ? read_file(path) : "(none)"; }

void set_up(const std::string& dir, const MemoryCase& c)
{
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".quorin", 0) == 0) fs::remove(entry.path());
    }
    for (const char* output : c.outputs) {
        fs::remove(dir + "/" + output);
        if (!c.fresh) write_file(dir + "/" + output, std::string("old ") + output + "\n");
    }
}

Outcome run_case(const std::string& dir, const MemoryCase& c, const std::vector<std::string>& fault)
{
    set_up(dir, c);
    std::vector<std::string> argv = {"env"};
    argv.insert(argv.end(), c.env.begin(), c.env.end());
    argv.insert(argv.end(), fault.begin(), fault.end());
    argv.push_back(c.binary);
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const RunResult run = run_program(dir, argv);
    Outcome outcome{run.status, run.out, run.err, {}};
    for (const char* output : c.outputs) outcome.files.push_back(bytes_or_none(dir + "/" + output));
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string().rfind(".quorin", 0), 0u) << entry.path() << " left behind";
    return outcome;
}

bool says_memory_ran_out(const std::string& err)
{
    const bool one_line = !err.empty() && err.find('\n') == err.size() - 1;
    return one_line && (err.find("can't allocate memory") != std::string::npos ||
                        err.find("Cannot allocate memory") != std::string::npos);
}

TEST(ShortOfMemory, EveryAllocationThatFailsIsSaidOrDoneWithout)
{
    const std::string quorin = QUORIN_SHORT_OF_MEMORY_BINARY;
    const std::string inspector = QUORIN_INSPECT_SHORT_OF_MEMORY_BINARY;
    const std::vector<std::string> exports = {"--svf", "o.svf", "--xsvf", "o.xsvf", "--vcd", "o.vcd", "prog.s0"};
    const MemoryCase cases[] = {
        {"quorin over an old file", quorin.c_str(), {}, {"prog", "20000"}, {"prog.s0"}, false},
        {"quorin by a hidden temporary", quorin.c_str(), {"QUORIN_NAMED_TEMPORARIES=1"}, {"prog", "20000"},
         {"prog.s0"}, false},
        {"quorin through a link", quorin.c_str(), {}, {"link", "20000"}, {"prog.s0"}, false},
        // A failure's message shows the name escaped, in memory of its own.
        {"quorin without its input, of a name to escape", quorin.c_str(), {}, {"no\tfile", "20000"}, {}, false},
        {"the report", inspector.c_str(), {}, {"prog.s0"}, {}, false},
        {"a recording in another layout", inspector.c_str(), {}, {"header.s0"}, {}, false},
        {"a recording with a fault", inspector.c_str(), {}, {"damaged.s0"}, {}, false},
        {"three exports over old files", inspector.c_str(), {}, exports, {"o.svf", "o.xsvf", "o.vcd"}, false},
        {"three new exports", inspector.c_str(), {}, exports, {"o.svf", "o.xsvf", "o.vcd"}, true},
        {"three exports by hidden temporaries", inspector.c_str(), {"QUORIN_INSPECT_NAMED_TEMPORARIES=1"}, exports,
         {"o.svf", "o.xsvf", "o.vcd"}, false},
        {"the stacked file's check", inspector.c_str(), {}, {"--check-stk", "prog.stk"}, {}, false},
        {"a recording against its stacked file", inspector.c_str(), {},
         {"--stk", "prog.stk", "--bank", "20000", "--svf", "o.svf", "prog.s0"}, {"o.svf"}, false},
    };
    const TempDir marks;
    const std::string mark = marks.file("failed");
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.title);
        Recorded recorded(TWO_WORDS, "20000");
        const std::string& dir = recorded.dir.path;
        write_file(dir + "/header.s0", "S0030000FC\r\n" + read_file(dir + "/prog.s0"));
        write_file(dir + "/damaged.s0", damaged_recording());
        fs::create_symlink("prog.stk", dir + "/link.stk");
        fs::create_symlink("prog.s0", dir + "/link.s0");
        const Outcome normal = run_case(dir, c, {});
        ASSERT_TRUE(says_memory_ran_out(normal.err) == false) << normal.err;
        int short_runs = 0;
        int n = 1;
        for (; n < 1000; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            fs::remove(mark);
            const Outcome run = run_case(dir, c, {"QUORIN_FAIL_ALLOCATION=" + std::to_string(n),
                                                  "QUORIN_FAILED_ALLOCATION=" + mark});
            if (!fs::exists(mark)) {
                // Past the run's last allocation: the run as it always is.
                EXPECT_EQ(run.status, normal.status);
                EXPECT_EQ(run.out, normal.out);
                EXPECT_EQ(run.err, normal.err);
                EXPECT_EQ(run.files, normal.files);
                break;
            }
            if (run.status == normal.status && run.err == normal.err) {
                EXPECT_EQ(run.out, normal.out);
                EXPECT_EQ(run.files, normal.files);
                continue;
            }
            ++short_runs;
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_TRUE(says_memory_ran_out(run.err)) << run.err;
            for (std::size_t k = 0; k < c.outputs.size(); ++k)
                EXPECT_EQ(run.files[k], c.fresh ? "(none)" : std::string("old ") + c.outputs[k] + "\n") << c.outputs[k];
        }
        EXPECT_LT(n, 1000) << "the run never got past its allocations";
        EXPECT_GT(short_runs, 0);
    }
}

} // namespace
