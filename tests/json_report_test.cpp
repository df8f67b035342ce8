// The report for scripts: the JSON writer's strings for any bytes, and
// quorin-inspect --json read back by a strict parser of the tests' own and
// by Python's json module, held to the text report of the same run and to
// the recording it describes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "frame_layout.h"
#include "inspect_support.h"
#include "json_parse.h"
#include "json_report.h"
#include "json_writer.h"
#include "recording.h"
#include "stream_sequencer.h"
#include "svf_export.h"
#include "xsvf_export.h"

namespace {

std::string text_of(const OutBuffer& out) { return std::string(out.data, out.size); }

JsonValue parsed(const std::string& text)
{
    JsonValue value;
    std::string error;
    EXPECT_TRUE(parse_json(text, value, error)) << error << "\n" << text.substr(0, 2000);
    return value;
}

std::string hex_of(const std::string& bytes)
{
    std::string hex;
    for (unsigned char c : bytes) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    return hex;
}

const std::string FFFD = "\xEF\xBF\xBD";

// Bytes as a name may hold them, and the characters the string stands for.
const std::pair<std::string, std::string> STRINGS[] = {
    {"prog.s0", "prog.s0"},
    {"a\"b\\c/d", "a\"b\\c/d"},
    {std::string("\n\t\r\x01\x1B[2J\x7F", 9) + std::string(1, '\0'), std::string("\n\t\r\x01\x1B[2J\x7F", 9) + std::string(1, '\0')},
    {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E"},  // 2, 3 and 4 bytes
    {"\xC2\x9B" "1m", "\xC2\x9B" "1m"},  // a C1 control, escaped like the others
    {"\xFF", FFFD},
    {"\xC0\xAF", FFFD + FFFD},                     // an overlong '/'
    {"\xED\xA0\x80", FFFD + FFFD + FFFD},          // a surrogate
    {"\xF4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},  // past U+10FFFF
    {"ab\xE2\x82", "ab" + FFFD},                   // cut short at the end: one start of a sequence
    {"\xF0\x9D\x84x\xE2", FFFD + "x" + FFFD},       // cut short by another character
    {"\x80x", FFFD + "x"},
    {"", ""},
};

std::string document_of_strings()
{
    OutBuffer out;
    JsonWriter json = json_writer(out, 1);
    json_begin_array(json);
    for (const auto& [bytes, meant] : STRINGS) json_string(json, bytes.data(), bytes.size());
    json_end_array(json);
    const std::string text = text_of(out);
    release(out);
    return text;
}

TEST(JsonWriter, AnyBytesAreAnAsciiStringOfWhatTheyMean)
{
    const std::string text = document_of_strings();
    for (unsigned char c : text) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "a raw byte " << int(c);
    const JsonValue strings = parsed(text);
    ASSERT_EQ(strings.items.size(), std::size(STRINGS));
    for (std::size_t i = 0; i < std::size(STRINGS); ++i) {
        SCOPED_TRACE(hex_of(STRINGS[i].first));
        EXPECT_EQ(strings[i].type, JsonValue::Type::String);
        EXPECT_EQ(hex_of(strings[i].text), hex_of(STRINGS[i].second));
    }
}

TEST(JsonWriter, CommasLinesAndEmptyContainers)
{
    OutBuffer out;
    JsonWriter json = json_writer(out, 1);
    json_begin_object(json);
    json_key(json, "a");
    json_begin_array(json);
    json_integer(json, -9223372036854775807LL - 1);
    json_integer(json, 0);
    json_begin_object(json);
    json_end_object(json);
    json_end_array(json);
    json_key(json, "b");
    json_begin_array(json);
    json_end_array(json);
    json_key(json, "c");
    json_bool(json, false);
    json_key(json, "d");
    json_null(json);
    json_end_object(json);
    EXPECT_EQ(text_of(out), "{\n  \"a\": [-9223372036854775808, 0, {}],\n  \"b\": [],\n  \"c\": false,\n  \"d\": null\n}\n");
    const JsonValue value = parsed(text_of(out));
    EXPECT_EQ(value["a"][0].text, "-9223372036854775808");
    release(out);
}

// Python's own reading of the same strings, where Python is.
// A string whose every byte takes the most room an escape takes, written
// where the buffer has exactly the room it asks for or a byte less: under
// the address sanitizer a string written past its room is a fault.
TEST(JsonWriter, AStringAtTheMostRoomItTakes)
{
    for (const std::size_t size : {0u, 1u, 7u, 100u}) {
        const std::string bytes(size, '\x01');
        std::string expected = "\"";
        for (std::size_t i = 0; i < size; ++i) expected += "\\u0001";
        expected += "\"";
        for (const std::size_t short_by : {0u, 1u, 2u}) {
            OutBuffer out;
            put(out, ".");
            const std::string filler(out.capacity - out.size - expected.size() + short_by, '.');
            put(out, filler.data(), filler.size());
            JsonWriter json = json_writer(out, 1);
            json_string(json, bytes.data(), bytes.size());
            EXPECT_EQ(text_of(out), "." + filler + expected) << size << " bytes, " << short_by << " short";
            release(out);
        }
    }
}

// A document with the widest pieces the writer puts (a member's start at
// the deepest lined level and on one line; the widest integer; strings of
// bytes that each take the most room an escape takes), written after every
// fill of the buffer around its first end, cut after each of its pieces:
// the last piece fits the room it asks for wherever the buffer's end falls
// (under the address sanitizer a byte past it is a fault), it asks for no
// more than it writes (where the whole fits the first room, the buffer
// never moved out of it), and the text is the same at every fill.
using JsonStep = std::function<void(JsonWriter&)>;

std::vector<JsonStep> widest_document()
{
    std::vector<JsonStep> steps;
    for (int level = 1; level < JSON_MAX_DEPTH - 1; ++level) {
        steps.push_back(json_begin_array);
        steps.push_back([](JsonWriter& json) { json_integer(json, INT64_MIN); });
    }
    steps.push_back(json_begin_object);  // the deepest level, on one line
    steps.push_back([](JsonWriter& json) { json_key(json, "\x02\x9B"); });
    steps.push_back([](JsonWriter& json) { json_integer(json, INT64_MIN); });
    steps.push_back([](JsonWriter& json) { json_key(json, "\xC0"); });
    steps.push_back([](JsonWriter& json) { json_string(json, "\x01\x80\xFF\x1F", 4); });
    steps.push_back(json_end_object);
    steps.push_back([](JsonWriter& json) { json_integer(json, INT64_MIN); });  // after it, on a line of its own
    for (int level = 1; level < JSON_MAX_DEPTH - 1; ++level) steps.push_back(json_end_array);
    return steps;
}

std::string written(OutBuffer& out, const std::vector<JsonStep>& steps, std::size_t count)
{
    const std::size_t before = out.size;
    JsonWriter json = json_writer(out, JSON_MAX_DEPTH - 2);
    for (std::size_t i = 0; i < count; ++i) steps[i](json);
    return std::string(out.data + before, out.size - before);
}

TEST(JsonWriter, EveryPieceFitsItsRoomAtEveryFill)
{
    const std::vector<JsonStep> steps = widest_document();
    OutBuffer alone;
    const std::string document = written(alone, steps, steps.size());
    const std::size_t first_room = alone.capacity;
    release(alone);
    const std::string deepest_lined(2 * 6, ' ');
    ASSERT_NE(document.find(",\n" + deepest_lined + "{\"\\u0002\\uFFFD\": -9223372036854775808, "
                            "\"\\uFFFD\": \"\\u0001\\uFFFD\\uFFFD\\u001F\"},\n" + deepest_lined +
                            "-9223372036854775808\n"),
              std::string::npos)
        << document;
    EXPECT_EQ(parsed(document)[0].integer(), INT64_MIN);
    for (std::size_t count = 1; count <= steps.size(); ++count) {
        OutBuffer cut;
        const std::string text = written(cut, steps, count);
        release(cut);
        for (std::size_t fill = first_room - text.size() - 2; fill < first_room + 2; ++fill) {
            OutBuffer out;
            const std::string filler(fill, '.');
            put(out, filler.data(), filler.size());
            ASSERT_EQ(written(out, steps, count), text) << count << " pieces after " << fill;
            if (fill + text.size() <= first_room) ASSERT_EQ(out.capacity, first_room) << count << " pieces after " << fill;
            release(out);
        }
    }
}

// Arrays nested as deep as the writer holds, every one lined: each level
// indented two spaces more; and nested past that (the caller's fault), the
// writer goes no deeper than it holds and closes what it opened.
std::string nested_arrays(int levels, int level = 1)
{
    const std::string inside(static_cast<std::size_t>(2 * level), ' ');
    const std::string outside(static_cast<std::size_t>(2 * (level - 1)), ' ');
    std::string text = "[\n" + inside + std::to_string(level);
    if (level < levels) text += ",\n" + inside + nested_arrays(levels, level + 1);
    return text + "\n" + outside + "]";
}

// The writer holds seven levels, more than any report nests (three).
TEST(JsonWriter, TheDeepestDocument)
{
    for (const int levels : {7, 8, 10}) {
        OutBuffer out;
        JsonWriter json = json_writer(out, JSON_MAX_DEPTH);
        for (int level = 1; level <= levels; ++level) {
            json_begin_array(json);
            json_integer(json, level);
        }
        for (int level = 1; level <= levels; ++level) json_end_array(json);
        const std::string text = text_of(out);
        release(out);
        if (levels <= 7) {
            EXPECT_EQ(text, nested_arrays(levels) + "\n");
            EXPECT_EQ(parsed(text)[0].integer(), 1);
        } else {
            EXPECT_EQ(std::count(text.begin(), text.end(), '['), levels);
            EXPECT_EQ(std::count(text.begin(), text.end(), ']'), levels);
            // No line deeper than the deepest level it holds.
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);)
                EXPECT_LE(line.find_first_not_of(' '), 2u * 7) << line;
        }
    }
}

TEST(JsonWriter, PythonReadsTheSameStrings)
{
    if (!on_path("python3")) GTEST_SKIP() << "python3 is not installed, so the JSON is read only by the tests' parser";
    TempDir dir;
    write_file(dir.file("strings.json"), document_of_strings());
    const RunResult run = run_program(dir.path, {"python3", "-c",
        "import json,sys\n"
        "for s in json.load(open(sys.argv[1], encoding='ascii')): print(s.encode('utf-8').hex())\n",
        "strings.json"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string want;
    for (const auto& [bytes, meant] : STRINGS) want += hex_of(meant) + "\n";
    EXPECT_EQ(run.out, want);
}

// Random names, bytes of UTF-8's every range among them: the writer's
// string means what Python's decoder reads the bytes as (errors="replace").
TEST(JsonWriter, RandomBytesMeanWhatPythonDecodesThemAs)
{
    if (!on_path("python3")) GTEST_SKIP() << "python3 is not installed, so there is no decoder to hold the writer to";
    const unsigned char pool[] = {0x00, 0x1F, 0x20, 0x22, 0x5C, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                  0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    std::uint32_t seed = 0x2545F491;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    TempDir dir;
    OutBuffer out;
    JsonWriter json = json_writer(out, 1);
    json_begin_array(json);
    std::string names;
    for (int n = 0; n < 2000; ++n) {
        std::string name(1 + next() % 8, '\0');
        for (char& c : name) c = static_cast<char>(pool[next() % sizeof pool]);
        json_string(json, name.data(), name.size());
        names += hex_of(name) + "\n";
    }
    json_end_array(json);
    write_file(dir.file("names.json"), text_of(out));
    write_file(dir.file("names.hex"), names);
    const RunResult run = run_program(dir.path, {"python3", "-c",
        "import json,sys\n"
        "got = json.load(open(sys.argv[1], encoding='ascii'))\n"
        "want = [bytes.fromhex(h).decode('utf-8', 'replace') for h in open(sys.argv[2]).read().split()]\n"
        "bad = [(bytes.fromhex(h), g, w) for h, g, w in zip(open(sys.argv[2]).read().split(), got, want) if g != w]\n"
        "print(len(got), len(bad), bad[:3])\n",
        "names.json", "names.hex"});
    release(out);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2000 0 []\n");
}

std::unique_ptr<DecodedRecording> recording_of(const std::vector<WordEntry>& words)
{
    auto image = std::make_unique<ClockImage>();
    compose_stream(table_of(words), *image);
    auto recording = std::make_unique<DecodedRecording>();
    Fault fault{};
    EXPECT_TRUE(check_recording(*image, *recording, fault)) << fault.text.text;
    return recording;
}

CommandLine command_line(std::vector<const char*> args)
{
    args.insert(args.begin(), "quorin-inspect");
    CommandLine line;
    Fault why{};
    EXPECT_EQ(parse_command_line(static_cast<int>(args.size()), args.data(), line, why), CommandKind::Run)
        << why.text.text;
    return line;
}

const std::vector<std::string> TOP_KEYS = {"recording", "verdict", "message", "quorin_layout", "stk", "clocks",
    "reset_clock", "scans", "words", "held_from_clock", "tck_hz", "exports"};
const std::vector<std::string> SCAN_KEYS = {"first_clock", "last_clock", "kind", "bits", "levels", "index", "bank",
    "address", "data"};
const std::vector<std::string> EXPORT_KEYS = {"file", "format", "chain", "checked", "playing_clocks"};

std::string hex(std::uint64_t value, int digits)
{
    std::ostringstream text;
    text << std::uppercase << std::hex;
    text.width(digits);
    text.fill('0');
    text << value;
    return text.str();
}

// Every scan of the recording, in order, with what the recording says of it.
void expect_scans(const JsonValue& scans, const DecodedRecording& recording)
{
    ASSERT_EQ(scans.items.size(), static_cast<std::size_t>(recording.scan_count));
    const char* const kinds[] = {"first_instruction", "preamble_frame", "second_instruction", "setup_frame",
                                 "strobe_frame", "closing_frame"};
    for (int i = 0; i < recording.scan_count; ++i) {
        SCOPED_TRACE("scan " + std::to_string(i));
        const RecordedScan& scan = recording.scans[static_cast<std::size_t>(i)];
        const JsonValue& got = scans[static_cast<std::size_t>(i)];
        EXPECT_EQ(got.keys(), SCAN_KEYS);
        EXPECT_EQ(got["first_clock"].integer(), scan.first);
        EXPECT_EQ(got["last_clock"].integer(), scan.first + scan.length - 1);
        EXPECT_EQ(got["kind"].text, kinds[static_cast<int>(scan.role)]);
        EXPECT_EQ(got["bits"].integer(), scan.length);
        if (scan.role == ScanRole::FirstInstruction || scan.role == ScanRole::SecondInstruction) {
            std::string levels;
            for (int k = 0; k < scan.length; ++k) levels += frame_level(scan.levels, k) ? '1' : '0';
            EXPECT_EQ(got["levels"].text, levels);
            for (const char* key : {"index", "bank", "address", "data"}) EXPECT_TRUE(got[key].is_null()) << key;
            continue;
        }
        EXPECT_TRUE(got["levels"].is_null());
        const RecordedWord& word = recording.words[static_cast<std::size_t>(scan.word)];
        EXPECT_EQ(got["index"].integer(), word.index);
        EXPECT_EQ(got["bank"].integer(), word.bank);
        EXPECT_EQ(got["address"].text, hex(word.address, 6));
        EXPECT_EQ(got["data"].text, hex(word.high_part, 4) + hex(word.low_part, 8));
    }
}

TEST(JsonReport, EveryScanWordCountAndExportOfARecording)
{
    const auto recording = recording_of(sample_words(224));
    const CommandLine options = command_line({"--chain", "8,T,5", "--tck", "500k", "--stk", "p.stk", "--bank",
                                              "0x1080", "--vcd", "w.vcd", "--xsvf", "o.xsvf", "--svf", "o.svf", "p.s0"});
    OutBuffer out;
    put_json_report(out, options, *recording, nullptr);
    const JsonValue report = parsed(text_of(out));
    release(out);
    EXPECT_EQ(report.keys(), TOP_KEYS);
    EXPECT_EQ(report["recording"].text, "p.s0");
    EXPECT_EQ(report["verdict"].text, "good");
    EXPECT_TRUE(report["quorin_layout"].boolean);
    EXPECT_EQ(report["stk"]["file"].text, "p.stk");
    EXPECT_EQ(report["stk"]["bank_address"].text, "1080");
    EXPECT_EQ(report["clocks"].integer(), CLOCK_COUNT);
    EXPECT_EQ(report["reset_clock"].integer(), recording->reset_clock);
    EXPECT_EQ(report["held_from_clock"].integer(), recording->held_from);
    EXPECT_EQ(report["tck_hz"].integer(), 500000);
    expect_scans(report["scans"], *recording);
    int banks[2] = {0, 0};
    for (int w = 0; w < recording->word_count; ++w) ++banks[recording->words[static_cast<std::size_t>(w)].bank];
    ASSERT_GT(banks[0] * banks[1], 0);
    EXPECT_EQ(report["words"]["count"].integer(), 224);
    EXPECT_EQ(report["words"]["bank_0"].integer(), banks[0]);
    EXPECT_EQ(report["words"]["bank_1"].integer(), banks[1]);
    // In the order of --help, whatever the order of the command line.
    const JsonValue& exports = report["exports"];
    ASSERT_EQ(exports.items.size(), 3u);
    const std::int64_t clocks[] = {svf_playing_clocks(*recording, options.exports),
                                   xsvf_playing_clocks(*recording, options.exports), CLOCK_COUNT};
    const char* const files[] = {"o.svf", "o.xsvf", "w.vcd"};
    const char* const formats[] = {"svf", "xsvf", "vcd"};
    for (std::size_t e = 0; e < 3; ++e) {
        SCOPED_TRACE(formats[e]);
        EXPECT_EQ(exports[e].keys(), EXPORT_KEYS);
        EXPECT_EQ(exports[e]["file"].text, files[e]);
        EXPECT_EQ(exports[e]["format"].text, formats[e]);
        EXPECT_EQ(exports[e]["playing_clocks"].integer(), clocks[e]);
        EXPECT_EQ(exports[e]["chain"].is_null(), e == 2);
        EXPECT_EQ(exports[e]["checked"].is_null(), e == 2);
    }
    EXPECT_EQ(exports[0]["chain"].text, "8,T,5");
    EXPECT_TRUE(exports[1]["checked"].boolean);

    // The target alone, unchecked, no rate, no stacked file, nothing exported.
    const CommandLine plain = command_line({"--no-check", "--svf", "o.svf", "p.s0"});
    OutBuffer alone;
    put_json_report(alone, plain, *recording, nullptr);
    const JsonValue bare = parsed(text_of(alone));
    release(alone);
    EXPECT_TRUE(bare["stk"].is_null());
    EXPECT_TRUE(bare["tck_hz"].is_null());
    EXPECT_EQ(bare["exports"][0]["chain"].text, "T");
    EXPECT_FALSE(bare["exports"][0]["checked"].boolean);
    EXPECT_EQ(bare["exports"][0]["playing_clocks"].integer(), svf_playing_clocks(*recording, plain.exports));
}

// The bank address as hex digits without leading zeros, at least one: at
// each digit count's first and last value.
TEST(JsonReport, TheBankAddressInItsSignificantDigits)
{
    const auto recording = recording_of(sample_words(1));
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},         {"1", "1"},           {"F", "F"},           {"10", "10"},         {"FF", "FF"},
        {"100", "100"},     {"FFFF", "FFFF"},     {"100000", "100000"}, {"FFFFFFF", "FFFFFFF"}, {"10000000", "10000000"},
        {"80000001", "80000001"}, {"ffffffff", "FFFFFFFF"}, {"00001080", "1080"},
    };
    for (const auto& [bank, digits] : cases) {
        OutBuffer out;
        put_json_report(out, command_line({"--stk", "p.stk", "--bank", bank, "p.s0"}), *recording, nullptr);
        EXPECT_EQ(parsed(text_of(out))["stk"]["bank_address"].text, digits) << bank;
        release(out);
    }
}

// The text report's scan lines and playing times, read back.
struct TextScan {
    std::int64_t first, last;
    std::string rest;
};

const std::vector<std::string> FULL_RUN = {"--chain", "8,T,5", "--tck", "1M", "--svf", "o.svf", "--xsvf", "o.xsvf",
                                           "--vcd", "o.vcd", "--stk", "prog.stk", "--bank", "1080"};

// The full example's run with every export, with --json or without.
RunResult full_run(const Recorded& recorded, bool json)
{
    std::vector<std::string> args = FULL_RUN;
    if (json) args.insert(args.begin(), "--json");
    args.push_back("prog.s0");
    return inspect(recorded.dir.path, args);
}

TEST(InspectJson, TheSameRunAsTheTextReportSays)
{
    Recorded recorded(read_file(EXAMPLES_DIR "/full224.stk"), "1080");
    const RunResult text = full_run(recorded, false);
    const RunResult json = full_run(recorded, true);
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, text.err);  // the XSVF's note, as without --json
    const JsonValue report = parsed(json.out);

    const std::regex scan_line(R"(  clocks +(\d+)- *(\d+)  (.*))");
    const std::regex frame(R"((\w+) frame +index +(\d+) bank (\d) address (\w+) data (\w+))");
    const std::regex instruction(R"(instruction ([01]+) \(SIR.*)");
    const std::regex timing(R"(at TCK 1 MHz: the (SVF|XSVF) takes .* \((\d+) clocks\))");
    std::istringstream lines(text.out);
    std::string line;
    std::size_t scan = 0;
    int timings = 0;
    while (std::getline(lines, line)) {
        std::smatch m, part;
        if (std::regex_match(line, m, scan_line)) {
            SCOPED_TRACE(line);
            const JsonValue& got = report["scans"][scan++];
            EXPECT_EQ(got["first_clock"].integer(), std::stoll(m[1]));
            EXPECT_EQ(got["last_clock"].integer(), std::stoll(m[2]));
            const std::string rest = m[3];
            if (std::regex_match(rest, part, frame)) {
                EXPECT_EQ(got["kind"].text, part[1].str() + "_frame");
                EXPECT_EQ(got["index"].integer(), std::stoll(part[2]));
                EXPECT_EQ(got["bank"].integer(), std::stoll(part[3]));
                EXPECT_EQ(got["address"].text, part[4].str());
                EXPECT_EQ(got["data"].text, part[5].str());
            } else {
                ASSERT_TRUE(std::regex_match(rest, part, instruction));
                EXPECT_EQ(got["levels"].text, part[1].str());
            }
        } else if (std::regex_match(line, m, timing)) {
            ++timings;
            const JsonValue& entry = report["exports"][m[1] == "SVF" ? 0 : 1];
            EXPECT_EQ(entry["playing_clocks"].integer(), std::stoll(m[2])) << line;
        }
    }
    EXPECT_EQ(scan, report["scans"].items.size());
    EXPECT_EQ(scan, 452u);
    EXPECT_EQ(timings, 2);
    EXPECT_NE(text.out.find("words: 224 (bank 0: " + std::to_string(report["words"]["bank_0"].integer()) +
                            ", bank 1: " + std::to_string(report["words"]["bank_1"].integer()) + ")"),
              std::string::npos);
    EXPECT_EQ(report["exports"][2]["file"].text, "o.vcd");
}

// Python reads the same document as the tests' parser does.
TEST(InspectJson, PythonReadsTheReport)
{
    if (!on_path("python3")) GTEST_SKIP() << "python3 is not installed, so the JSON is read only by the tests' parser";
    Recorded recorded(read_file(EXAMPLES_DIR "/full224.stk"), "1080");
    const RunResult json = full_run(recorded, true);
    ASSERT_EQ(json.status, 0) << json.err;
    const JsonValue report = parsed(json.out);
    write_file(recorded.dir.file("report.json"), json.out);
    const RunResult python = run_program(recorded.dir.path, {"python3", "-c",
        "import json,sys\n"
        "r = json.load(open(sys.argv[1]))\n"
        "print(r['verdict'], len(r['scans']), r['words']['count'], r['scans'][3]['kind'], r['scans'][3]['data'],\n"
        "      [(e['format'], e['chain'], e['playing_clocks']) for e in r['exports']])\n",
        "report.json"});
    ASSERT_EQ(python.status, 0) << python.err;
    const JsonValue& exports = report["exports"];
    EXPECT_EQ(python.out, "good 452 224 setup_frame " + report["scans"][3]["data"].text + " [('svf', '8,T,5', " +
                              exports[0]["playing_clocks"].text + "), ('xsvf', '8,T,5', " +
                              exports[1]["playing_clocks"].text + "), ('vcd', None, 131072)]\n");
}

#ifndef _WIN32
// A name of any bytes is given whole, where the text report escapes it and
// cuts it short.
TEST(InspectJson, NamesAreGivenWhole)
{
    Recorded recorded(read_file(EXAMPLES_DIR "/blink.stk"), "2000");
    const std::string name = "a\"b\\c \x1B[2J\xFF" + std::string(120, 'x') + ".s0";
    const std::string svf = "\xE2\x82\xAC\x01.svf";
    write_file(recorded.dir.file(name), read_file(recorded.dir.file("prog.s0")));
    const RunResult run = inspect(recorded.dir.path, {"--json", "--svf", svf, name});
    ASSERT_EQ(run.status, 0) << run.err;
    const JsonValue report = parsed(run.out);
    EXPECT_EQ(report["recording"].text, "a\"b\\c \x1B[2J" + FFFD + std::string(120, 'x') + ".s0");
    EXPECT_EQ(report["exports"][0]["file"].text, svf);
    EXPECT_TRUE(file_exists(recorded.dir.file(svf)));
}
#endif

// What fails with the text report fails the same way with --json, with
// nothing on standard output; what --json cannot share is a usage error.
TEST(InspectJson, FailsAsTheTextReportFails)
{
    Recorded recorded(read_file(EXAMPLES_DIR "/blink.stk"), "2000");
    std::string damaged = read_file(recorded.dir.file("prog.s0"));
    damaged[damaged.find("S1", 100) + 20] ^= 1;
    write_file(recorded.dir.file("damaged.s0"), damaged);
    write_file(recorded.dir.file("other.stk"), TWO_WORDS);
    const std::vector<std::vector<std::string>> runs = {
        {"damaged.s0"},
        {"missing.s0"},
        {"prog.stk"},
        {"--stk", "other.stk", "--bank", "2000", "prog.s0"},
        {"--tck", "fast", "prog.s0"},
        {"--svf", "prog.s0", "prog.s0"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args.front());
        std::vector<std::string> with_json = args;
        with_json.insert(with_json.begin(), "--json");
        const RunResult text = inspect(recorded.dir.path, args);
        const RunResult json = inspect(recorded.dir.path, with_json);
        EXPECT_NE(text.status, 0);
        EXPECT_EQ(json.status, text.status);
        EXPECT_EQ(json.err, text.err);
        EXPECT_EQ(json.out, "");
    }
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"--json", "--words", "prog.s0"}, "--json and --words do not go together"},
        {{"--js", "--svf", "-", "prog.s0"}, "--json and the export - both write standard output"},
        {{"--check-stk", "prog.stk", "--json"}, "--check-stk FILE.stk takes --bank ADDR and nothing else"},
    };
    for (const auto& [args, why] : refused) {
        SCOPED_TRACE(why);
        const RunResult run = inspect(recorded.dir.path, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "quorin-inspect: " + why + "\nTry 'quorin-inspect --help' for more information.\n");
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
