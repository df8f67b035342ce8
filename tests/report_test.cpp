// The report, the word list and the comparison with a stacked file, in
// process, on the recording quorin writes for two words.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "file_kind.h"
#include "fault.h"
#include "recording.h"
#include "report.h"
#include "stream_sequencer.h"
#include "test_support.h"

namespace {

// One word in each bank, so a report has to show both bank numbers. Each entry gives the bank, the
// address, the high part and the low part; the two parts print joined as one 12-digit value,
// 0x1234 and 0x56789ABC giving 123456789ABC. The second word starts with a zero digit in both
// address and data, so lost padding shows. The expected texts below spell these values out and
// must change with them.
const std::vector<WordEntry> TWO = {{0, 0x1FFFF, 0x1234, 0x56789ABC}, {1, 0x20000, 0x0FED, 0xCBA98765}};

std::unique_ptr<DecodedRecording> recording_of(const std::vector<WordEntry>& words)
{
    auto image = std::make_unique<ClockImage>();
    compose_stream(table_of(words), *image);
    auto recording = std::make_unique<DecodedRecording>();
    Fault fault{};
    EXPECT_TRUE(check_recording(*image, *recording, fault)) << fault.text.text;
    return recording;
}

// Takes the length from `size`, not from a terminator, and returns a copy that stays valid after
// the buffer is released.
std::string text_of(const OutBuffer& out) { return std::string(out.data, out.size); }

TEST(Report, WholeReportOfTwoWords)
{
    OutBuffer out;
    put_report(out, "prog.s0", *recording_of(TWO));
    // The spans can be checked by sum: a frame is 286 levels, so 22 + 285 = 307, and a word cycle
    // takes 582 clocks, so the second setup frame starts at 323 + 582 = 905. Levels stand in shift
    // order while the SIR value has the first level as its lowest bit: 0001 becomes 8 and 0011
    // becomes C.
    EXPECT_EQ(text_of(out),
              "prog.s0: a well-formed recording, exactly what quorin writes for its words\n"
              "records: 4096 S1 records of 8 bytes at 0000-7FF8 and the S9 record, checksums good\n"
              "clock 4: Test-Logic-Reset from any start state\n"
              "scans:\n"
              "  clocks     13-    16  instruction 0001 (SIR 4 TDI (8))\n"
              "  clocks     22-   307  preamble frame index   0 bank 0 address 01FFFF data 123456789ABC\n"
              "  clocks    314-   317  instruction 0011 (SIR 4 TDI (C))\n"
              "  clocks    323-   608  setup frame    index   0 bank 0 address 01FFFF data 123456789ABC\n"
              "  clocks    614-   899  strobe frame   index   0 bank 0 address 01FFFF data 123456789ABC\n"
              "  clocks    905-  1190  setup frame    index   1 bank 1 address 020000 data 0FEDCBA98765\n"
              "  clocks   1196-  1481  strobe frame   index   1 bank 1 address 020000 data 0FEDCBA98765\n"
              "  clocks   1487-  1772  closing frame  index   1 bank 1 address 020000 data 0FEDCBA98765\n"
              "words: 2 (bank 0: 1, bank 1: 1)\n"
              "clock 1777: Test-Logic-Reset, held to the last clock (131071)\n");
    release(out);
}

// A recording in another layout: the verdict says the image is quorin's,
// the records line says what the file holds, and one line more how that
// differs from quorin's layout; the rest of the report is the same.
TEST(Report, RecordsInAnotherLayout)
{
    const auto recording = recording_of(TWO);
    OutBuffer own;
    put_report(own, "prog.s0", *recording);
    // The shared tail is cut from a report made without a layout, so the loop below proves only
    // that a layout leaves it unchanged; its wording is pinned by the two-word test. If the report
    // had no "clock 4:", substr would throw and end the test here.
    const std::string rest = text_of(own).substr(text_of(own).find("clock 4:"));
    release(own);
    struct Case {
        SRecordLayout layout;
        const char* lines;
    };
    // After the leading flag come the header count, the count-record count, the S1/S2/S3 counts,
    // their shortest and longest data lengths, whether addresses run in order, the end record's
    // digit and the start address. The layout line joins the lengths of the kinds present: {8, 1,
    // 20} and {8, 250, 32} give 1 to 250. A kind with no records must not count, or the third case
    // would read 0 to 8 bytes; in the fourth, the one empty S2 record does count and gives just
    // that.
    const Case cases[] = {
        {{false, 1, 1, {2048, 0, 0}, {16, 0, 0}, {16, 0, 0}, true, '9', 0},
         "records: an S0 header, 2048 S1 records of 16 bytes, a count record and the S9 record; each byte of "
         "0000-7FFF given once, checksums good\n"
         "layout: not quorin's 4096 S1 records of 8 bytes and the S9 record: a header, records of 16 bytes, a "
         "record count; the image is the same\n"},
        {{false, 2, 3, {1, 4, 1000}, {8, 1, 20}, {8, 250, 32}, false, '7', 0x100},
         "records: 2 S0 headers, 1 S1 record of 8 bytes, 4 S2 records of 1 to 250 bytes, 1000 S3 records of 20 to "
         "32 bytes, 3 count records and the S7 record (start address 00000100); each byte of 0000-7FFF given once, "
         "checksums good\n"
         "layout: not quorin's 4096 S1 records of 8 bytes and the S9 record: a header, S2 records, S3 records, "
         "records of 1 to 250 bytes, records out of address order, a record count, an S7 end record, a start "
         "address; the image is the same\n"},
        {{false, 0, 0, {4096, 0, 0}, {8, 0, 0}, {8, 0, 0}, false, '9', 0},
         "records: 4096 S1 records of 8 bytes and the S9 record; each byte of 0000-7FFF given once, checksums "
         "good\n"
         "layout: not quorin's 4096 S1 records of 8 bytes and the S9 record: records out of address order; the "
         "image is the same\n"},
        {{false, 0, 0, {4095, 1, 1}, {8, 0, 8}, {8, 0, 8}, true, '9', 0},
         "records: 4095 S1 records of 8 bytes, 1 S2 record of 0 bytes, 1 S3 record of 8 bytes and the S9 record; "
         "each byte of 0000-7FFF given once, checksums good\n"
         "layout: not quorin's 4096 S1 records of 8 bytes and the S9 record: S2 records, S3 records, records of 0 "
         "to 8 bytes; the image is the same\n"},
        {{false, 0, 0, {0, 0, 32768}, {0, 0, 1}, {0, 0, 1}, true, '8', 0},
         "records: 32768 S3 records of 1 byte and the S8 record; each byte of 0000-7FFF given once, checksums "
         "good\n"
         "layout: not quorin's 4096 S1 records of 8 bytes and the S9 record: S3 records, records of 1 byte, an S8 "
         "end record; the image is the same\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        OutBuffer out;
        put_report(out, "other.s0", *recording, &c.layout);
        // Compares the whole text, so an extra line or a changed tail fails as well as a wrong
        // layout line.
        EXPECT_EQ(text_of(out),
                  std::string("other.s0: a well-formed recording, exactly the image quorin writes for its words\n") +
                      c.lines + rest);
        release(out);
    }
    // Only the flag is set and every count stays zero, yet the report must speak of 4096 records:
    // the flag alone selects the fixed wording, the same as when no layout is passed.
    SRecordLayout quorin{};
    quorin.quorin_layout = true;
    OutBuffer out;
    put_report(out, "prog.s0", *recording, &quorin);
    EXPECT_EQ(text_of(out).substr(0, text_of(out).find("clock 4:")),
              "prog.s0: a well-formed recording, exactly what quorin writes for its words\n"
              "records: 4096 S1 records of 8 bytes at 0000-7FF8 and the S9 record, checksums good\n");
    release(out);
}

// The report's room, the stacked file's findings and its one clean line,
// each written after every fill of the buffer around its first growth,
// with the longest name and the widest layout lines: each fits the room it
// asks for wherever the buffer's end falls (under the address sanitizer a
// byte past it is a fault) and is the same text at every fill.
TEST(Report, EachFitsItsRoomAtEveryFill)
{
    const auto recording = recording_of(TWO);
    SRecordLayout widest{false, INT32_MAX, INT32_MAX, {INT32_MAX, INT32_MAX, INT32_MAX},
                         {INT32_MAX - 1, INT32_MAX - 1, INT32_MAX - 1}, {INT32_MAX, INT32_MAX, INT32_MAX},
                         false, '7', 0xFFFFFFFF};
    const std::string name(300, 'n');
    const auto held = std::make_unique<StackedCheck>();
    StackedCheck& check = *held;
    check.words = 2;
    check.table = table_of(TWO);
    StackedNotes& findings = check.findings;
    findings.count = 2;
    findings.notes[0].line = INT32_MAX;
    set_message(findings.notes[0].text, "%s", std::string(MESSAGE_CAPACITY - 1, 'w').c_str());
    findings.notes[1].line = 0;
    set_message(findings.notes[1].text, "x");
    findings.dropped = INT32_MAX;
    const std::function<void(OutBuffer&)> pieces[] = {
        [&](OutBuffer& out) { put_report(out, name.c_str(), *recording, &widest); },
        [&](OutBuffer& out) { put_word_list(out, *recording); },
        [&](OutBuffer& out) { put_stacked_findings(out, name.c_str(), findings); },
        [&](OutBuffer& out) { put_stacked_clean(out, name.c_str(), check, true); },
    };
    for (const auto& piece : pieces) {
        OutBuffer alone;
        piece(alone);
        const std::string text = text_of(alone);
        release(alone);
        ASSERT_FALSE(text.empty());
        // Every place of the text's end, and so of each line's, across the
        // buffer's first end.
        OutBuffer probe;
        put(probe, ".");
        const std::size_t first_room = probe.capacity;
        release(probe);
        ASSERT_LT(text.size(), first_room);
        for (std::size_t fill = first_room - text.size() - 8; fill < first_room + 8; ++fill) {
            OutBuffer out;
            const std::string filler(fill, '.');
            put(out, filler.data(), filler.size());
            piece(out);
            ASSERT_EQ(std::string(out.data + fill, out.size - fill), text) << fill;
            release(out);
        }
    }
}

TEST(Report, WordListAndWideIndexes)
{
    std::vector<WordEntry> words = sample_words(MAX_WORDS);
    // The address keeps its low 24 bits, 0xFFABCDEF giving ABCDEF, and the high part its low 16,
    // 0xFFFF0001 giving 0001, which joins the low part as 000100000002.
    words[200] = {1, 0xFFABCDEF, 0xFFFF0001, 0x00000002};  // bits no frame carries drop out
    // With equal counts, a report that swapped the two banks would still pass.
    words[0].bank_flag ^= 1;  // banks of unequal counts
    const auto recording = recording_of(words);
    OutBuffer out;
    put_word_list(out, *recording);
    const std::string list = text_of(out);
    // The leading line feed ties the match to the start of a line, so 200 has to be the whole
    // index.
    EXPECT_NE(list.find("\n200 1 ABCDEF 000100000002\n"), std::string::npos);
    // One line feed for each word: the list has no heading and its last line is ended too.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), MAX_WORDS);
    release(out);
    // The same buffer is filled again, so release must leave it fit for reuse.
    put_report(out, "x.s0", *recording);
    // The index field is 8 bits wide in a frame; the report shows it so.
    EXPECT_NE(text_of(out).find("  strobe frame   index 200 bank 1 address ABCDEF data 000100000002\n"),
              std::string::npos);
    // Counted after both edits above, so the changed words are included.
    const auto in_bank_1 = std::count_if(words.begin(), words.end(), [](const WordEntry& w) { return w.bank_flag; });
    // Guards the flip above: if sample_words changed so that it evened the banks out, at 112 each
    // of 224, the test would stop here instead of quietly proving less.
    ASSERT_NE(in_bank_1 * 2, MAX_WORDS);
    EXPECT_NE(text_of(out).find("\nwords: 224 (bank 0: " + std::to_string(MAX_WORDS - in_bank_1) +
                                ", bank 1: " + std::to_string(in_bank_1) + ")\n"),
              std::string::npos);
    release(out);
}

TEST(Report, FirstDifferenceFromTheStackedWords)
{
    const auto recording = recording_of(TWO);
    struct Case {
        const char* what;
        std::vector<WordEntry> stacked;
        const char* message;
    };
    const Case cases[] = {
        {"same words", TWO, nullptr},
        {"address bits above 24 are not carried", {{0, 0x7F01FFFF, 0xFFFF1234, 0x56789ABC}, TWO[1]}, nullptr},
        {"bank", {{1, 0x1FFFF, 0x1234, 0x56789ABC}, TWO[1]}, "word 0: bank expected 1, found 0"},
        {"address", {TWO[0], {1, 0x20001, 0x0FED, 0xCBA98765}}, "word 1: address expected 020001, found 020000"},
        {"data", {{0, 0x1FFFF, 0x1234, 0x56789ABD}, TWO[1]},
         "word 0: data expected 123456789ABD, found 123456789ABC"},
        {"a word more", {TWO[0], TWO[1], TWO[1]}, "word count expected 3, found 2"},
        {"a word less", {TWO[0]}, "word count expected 1, found 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fault fault{};
        const bool same = compare_with_table(*recording, table_of(c.stacked), fault);
        EXPECT_EQ(same, c.message == nullptr);
        Message message{};
        fault_text(fault, nullptr, message);
        if (c.message != nullptr) EXPECT_STREQ(message.text, c.message);
    }
}

// Every fault names the file: at its line as compilers write it, else as a
// whole, with its clock, its span of clocks or its word after the name.
TEST(Report, FaultsNameTheirFileAndPlace)
{
    const struct {
        FaultAt at;
        const char* why;
        const char* named;
        const char* unnamed;
    } cases[] = {
        {at_clocks(905, 1190), "setup frame carries index 0, expected 1",
         "x.s0: clocks 905-1190: setup frame carries index 0, expected 1",
         "clocks 905-1190: setup frame carries index 0, expected 1"},
        {at_clock(50000), "TDI is 1", "x.s0: clock 50000: TDI is 1", "clock 50000: TDI is 1"},
        {at_word(2), "bank expected 1, found 0", "x.s0: word 2: bank expected 1, found 0",
         "word 2: bank expected 1, found 0"},
        {whole_file(), "word count expected 3, found 2", "x.s0: word count expected 3, found 2",
         "word count expected 3, found 2"},
        {at_line(10), "checksum BD, expected BC", "x.s0:10: checksum BD, expected BC",
         "line 10: checksum BD, expected BC"},
        {at_line(0), "no program words in input file", "x.s0: no program words in input file",
         "no program words in input file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        Fault fault{};
        set_fault(fault, c.at, "%s", c.why);
        Message shown{};
        fault_text(fault, "x.s0", shown);
        EXPECT_STREQ(shown.text, c.named);
        fault_text(fault, nullptr, shown);
        EXPECT_STREQ(shown.text, c.unnamed);
    }
}

// A name longer than a message holds is cut, and the place still follows
// it whole, with the widest numbers a place can hold; the text is cut last.
// The cut falls at 463 bytes, letter for letter (512 bytes less the widest
// place, the 16 bytes of text a cut name leaves room for and the NUL),
// whatever the place, and a name that fits is never cut.
TEST(Report, AFaultsNameIsCutToFitTheMessage)
{
    const std::string why(MESSAGE_CAPACITY, 'w');
    const struct {
        FaultAt at;
        const char* place;
    } places[] = {
        {at_clocks(INT32_MAX, INT32_MAX), ": clocks 2147483647-2147483647: "},
        {at_clocks(-1, -1), ": clocks 4294967295-4294967295: "},
        {at_line(INT32_MAX), ":2147483647: "},
        {at_word(7), ": word 7: "},
        {whole_file(), ": "},
    };
    for (const auto& p : places)
        for (const std::size_t length : {std::size_t{1}, std::size_t{462}, std::size_t{463}, std::size_t{464},
                                         std::size_t{465}, 2 * MESSAGE_CAPACITY}) {
            SCOPED_TRACE(std::string(p.place) + " " + std::to_string(length));
            std::string name;
            for (std::size_t i = 0; i < length; ++i) name += static_cast<char>('a' + i % 26);
            Fault fault{};
            set_fault(fault, p.at, "%s", why.c_str());
            Message shown{};
            std::memset(shown.text, 'z', sizeof shown.text);
            fault_text(fault, name.c_str(), shown);
            std::string expected = name.substr(0, 463) + p.place;
            expected += why.substr(0, MESSAGE_CAPACITY - 1 - expected.size());
            ASSERT_EQ(std::string(shown.text, strnlen(shown.text, sizeof shown.text)), expected);
        }
    // The widest place is exactly as wide as the room put_place promises.
    char at[MESSAGE_CAPACITY];
    EXPECT_EQ(std::string(at, put_place(at, "n", 1, at_clocks(-1, -1))), "n: clocks 4294967295-4294967295: ");
    EXPECT_EQ(std::string(at, put_place(at, nullptr, 0, at_clocks(-1, -1))), "clocks 4294967295-4294967295: ");
}

// What a file's first line says it is; a line that is both or neither is
// judged as neither.
TEST(Report, TheFirstLineTellsARecordingFromAStackedFile)
{
    const struct {
        std::string bytes;
        std::size_t first_line;
        bool srecord;
        bool stacked;
    } cases[] = {
        {"S00600004844521B\r\nS1...", 16, true, false},
        {"S9030000FC\n", 10, true, false},
        {"S1130000f0f0\n", 12, true, false},     // lower-case digits still look like a record
        {"S9030000F\n", 9, false, false},        // too short for any record
        {"S1 130000F0F0\n", 13, false, false},
        {"SA030000FC\n", 10, false, false},
        {"2000000000001FFE00000012\r\n", 24, false, true},
        {"2000000000001FFE00000012  \n", 24, false, true},
        {"\xEF\xBB\xBF" "2000000000001FFE00000012\n", 27, false, true},
        {"0C000000ABC006", 14, false, true},      // W = 3, no line end
        {"2000000000001FFE0000001", 23, false, false},  // too short for its width
        {"0000000000000000000000", 22, false, false},   // W = 0
        {"; 2000000000001FFE00000012\n", 26, false, false},
        {"", 0, false, false},
        // Whitespace as isspace takes it, and no byte next to it.
        {"S9030000FC \t\v\f\r\n", 10, true, false},
        {"S9030000FC\x08\n", 11, false, false},
        {"S9030000FC\x0E\n", 11, false, false},
        {"S9030000FC\x1F\x21\n", 12, false, false},
        {" \t\r\n", 0, false, false},
        // The type digit 0 to 9 and the hex digits, each at its edges.
        {"S/030000FC\n", 10, false, false},
        {"S:030000FC\n", 10, false, false},
        {"S0030000FC\n", 10, true, false},
        {"S9030000F/\n", 10, false, false},
        {"S9030000F:\n", 10, false, false},
        {"S9030000F@\n", 10, false, false},
        {"S9030000FG\n", 10, false, false},
        {"S9030000f`\n", 10, false, false},
        {"S9030000fg\n", 10, false, false},
        {"S9030000Ff\n", 10, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::size_t length = first_line_length(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(length, c.first_line);
        EXPECT_EQ(looks_like_srecord(c.bytes.data(), length), c.srecord);
        EXPECT_EQ(looks_like_stacked_header(c.bytes.data(), length), c.stacked);
    }
}

// A ROOT_NAME given with its suffix, as the name quorin then looks for.
TEST(FileKind, ADoubledSuffixIsARootNameGivenWithIt)
{
    const std::pair<const char*, std::size_t> cases[] = {
        {"blink.stk.stk", 9},
        {"build/blink.STK.stk", 15},
        {"a.stk.stk", 5},
        {".stk.stk", 0},         // no name before them
        {"blink.stk.STK", 0},    // quorin adds .stk, in small letters
        {"blink.stk", 0},
        {"blink.s0.stk", 0},
        {"", 0},
    };
    for (const auto& [name, root] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(doubled_suffix_root(name), root);
    }
}

} // namespace
