#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "srecord_writer.h"
#include "walk_support.h"
#include "test_support.h"

namespace {

std::string text_of(const ClockImage& image)
{
    auto text = std::make_unique<SRecordText>();
    write_srecord_image(image, *text);
    return std::string(text->chars.begin(), text->chars.end());
}

std::string line(const std::string& text, int record)
{
    return text.substr(static_cast<std::size_t>(record) * 28, 28);
}

TEST(SRecord, AllZeroImage)
{
    const auto image = std::make_unique<ClockImage>();
    const std::string text = text_of(*image);
    ASSERT_EQ(text.size(), 114700u);
    EXPECT_EQ(line(text, 0), "S10B00000000000000000000F4\r\n");
    EXPECT_EQ(line(text, 1), "S10B00080000000000000000EC\r\n");
    EXPECT_EQ(line(text, 4095), "S10B7FF800000000000000007D\r\n");
    EXPECT_EQ(text.substr(4096 * 28), "S9030000FC\r\n");
}

TEST(SRecord, RecordCarriesItsBytesInUpperCase)
{
    auto image = std::make_unique<ClockImage>();
    const std::uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    std::copy(std::begin(bytes), std::end(bytes), image->bytes.begin() + 0x1230);
    char record[28];
    EXPECT_EQ(write_data_record(record, 0x1230, *image), record + 28);
    EXPECT_EQ(std::string(record, 28), "S10B1230123456789ABCDEF07A\r\n");
    EXPECT_EQ(line(text_of(*image), 0x1230 / 8), "S10B1230123456789ABCDEF07A\r\n");
}

// A reader's fault is its line and its words apart: the words never carry the
// line, and the old message is the two put together.
TEST(SRecord, AFaultGivesItsLineApartFromItsWords)
{
    const auto image = std::make_unique<ClockImage>();
    std::string text = text_of(*image);
    text[6 * 28 + 24] = text[6 * 28 + 24] == '0' ? '1' : '0';  // a digit of line 7's checksum
    Fault fault{};
    ASSERT_FALSE(read_srecord_image(text.data(), text.size(), *image, fault));
    EXPECT_EQ(fault.at.first, 7);
    EXPECT_EQ(std::string(fault.text.text).rfind("checksum ", 0), 0u) << fault.text.text;
    Message message{};
    fault_text(fault, nullptr, message);
    EXPECT_EQ(std::string(message.text), "line 7: " + std::string(fault.text.text));
    SRecordLayout layout{};
    Fault any{};
    ASSERT_FALSE(read_any_srecord_image(text.data(), text.size(), *image, layout, any));
    EXPECT_EQ(any.at.first, 7);
    EXPECT_STREQ(any.text.text, fault.text.text);
}

TEST(SRecord, EveryRecordChecksAndCarriesItsImageBytes)
{
    auto image = std::make_unique<ClockImage>();
    for (std::size_t k = 0; k < image->bytes.size(); ++k)
        image->bytes[k] = static_cast<std::uint8_t>(k * 37 + (k >> 8) + 11);
    image->bytes[32767] = 0xAB;
    const std::string text = text_of(*image);
    auto decoded = std::make_unique<ClockImage>();
    std::string why;
    ASSERT_TRUE(read_records(text, *decoded, why)) << why;
    EXPECT_EQ(decoded->bytes, image->bytes);
    EXPECT_EQ(line(text, 4095).substr(0, 8), "S10B7FF8");
    EXPECT_EQ(line(text, 4095).substr(22, 2), "AB");
    EXPECT_EQ(text.substr(4096 * 28), "S9030000FC\r\n");
}

} // namespace

namespace {

// A recording's image laid out as other S-record tools lay it, written here
// byte by byte from the S-record format itself, not with the project's
// writer: a record type for the data, a record length, an order, a header,
// a count and an end record, each line with its own checksum.
struct Relay {
    int type = 1;              // 1, 2 or 3: address bytes 2, 3, 4
    std::size_t length = 16;   // data bytes a record
    bool reversed = false;     // data records from the highest address down
    bool header = true;        // an S0 record first
    bool count = true;         // a count record after the data
    int count_type = 5;        // 5 or 6: address bytes 2, 3
    std::vector<std::uint8_t> header_data{'q', '.', 's', '0'};
    int end_type = 9;          // 7, 8 or 9
    std::uint32_t start = 0;   // the end record's address
    const char* line_end = "\n";
};

std::string record(int type, std::uint32_t address, int address_bytes, const std::vector<std::uint8_t>& data,
                   const char* line_end)
{
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(address_bytes + data.size() + 1)};
    for (int b = address_bytes - 1; b >= 0; --b) bytes.push_back(static_cast<std::uint8_t>(address >> (8 * b)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::uint8_t byte : bytes) sum += byte;
    bytes.push_back(static_cast<std::uint8_t>(~sum));
    std::string line = "S" + std::to_string(type);
    for (std::uint8_t byte : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", byte);
        line += pair;
    }
    return line + line_end;
}

// The lines of the relaid file, one string each.
std::vector<std::string> relay_lines(const ClockImage& image, const Relay& relay)
{
    const int address_bytes = relay.type + 1;
    std::vector<std::string> lines;
    if (relay.header) lines.push_back(record(0, 0, 2, relay.header_data, relay.line_end));
    std::vector<std::string> data;
    for (std::size_t at = 0; at < image.bytes.size(); at += relay.length) {
        const std::size_t end = std::min(at + relay.length, image.bytes.size());
        data.push_back(record(relay.type, static_cast<std::uint32_t>(at), address_bytes,
                              std::vector<std::uint8_t>(image.bytes.begin() + at, image.bytes.begin() + end),
                              relay.line_end));
    }
    if (relay.reversed) std::reverse(data.begin(), data.end());
    lines.insert(lines.end(), data.begin(), data.end());
    if (relay.count)
        lines.push_back(record(relay.count_type, static_cast<std::uint32_t>(data.size()), relay.count_type - 3, {},
                               relay.line_end));
    lines.push_back(record(relay.end_type, relay.start, 11 - relay.end_type, {}, relay.line_end));
    return lines;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
}

std::unique_ptr<ClockImage> sample_image()
{
    auto image = std::make_unique<ClockImage>();
    for (std::size_t k = 0; k < image->bytes.size(); ++k)
        image->bytes[k] = static_cast<std::uint8_t>(k * 53 + (k >> 9) + 7);
    return image;
}

std::string any_verdict(const std::string& text, ClockImage& image, SRecordLayout& layout)
{
    Fault fault{};
    if (read_any_srecord_image(text.data(), text.size(), image, layout, fault)) return "";
    Message error{};
    fault_text(fault, nullptr, error);
    return error.text;
}

TEST(SRecord, RecordsLaidOutByOtherToolsGiveTheSameImage)
{
    const auto image = sample_image();
    struct Case {
        const char* what;
        Relay relay;
        int headers, counts, type, fewest, most;
        bool in_order;
    };
    Relay s19;
    Relay s28;
    s28.type = 2, s28.length = 32, s28.header = false, s28.count = false, s28.end_type = 8, s28.start = 0x1234;
    Relay s37;
    s37.type = 3, s37.length = 255 - 5, s37.end_type = 7, s37.line_end = "\r\n";  // the longest an S3 record holds
    s37.reversed = true;                                                             // the shortest record first
    Relay s3_longest_first = s37;
    s3_longest_first.reversed = false, s3_longest_first.line_end = "\n";
    Relay backwards;
    backwards.length = 8, backwards.reversed = true, backwards.header = false, backwards.count = false;
    Relay bytes;
    bytes.length = 1, bytes.count_type = 6, bytes.header_data = {};  // an empty header, a 24-bit count
    const Case cases[] = {
        {"S1 records of 16 bytes, S0 and S5", s19, 1, 1, 0, 16, 16, true},
        {"S2 records of 32 bytes, S8 with a start address", s28, 0, 0, 1, 32, 32, true},
        {"S3 records of 250 bytes and a shorter one, S7", s37, 1, 1, 2, 32768 % 250, 250, false},
        {"S3 records of 250 bytes, the shorter one last", s3_longest_first, 1, 1, 2, 32768 % 250, 250, true},
        {"quorin's records from the last to the first", backwards, 0, 0, 0, 8, 8, false},
        {"records of one byte", bytes, 1, 1, 0, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto decoded = std::make_unique<ClockImage>();
        SRecordLayout layout{};
        ASSERT_EQ(any_verdict(joined(relay_lines(*image, c.relay)), *decoded, layout), "");
        EXPECT_EQ(decoded->bytes, image->bytes);
        EXPECT_FALSE(layout.quorin_layout);
        EXPECT_EQ(layout.headers, c.headers);
        EXPECT_EQ(layout.counts, c.counts);
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ(layout.data_records[static_cast<std::size_t>(t)] > 0, t == c.type) << t;
        EXPECT_EQ(layout.fewest[static_cast<std::size_t>(c.type)], c.fewest);
        EXPECT_EQ(layout.most[static_cast<std::size_t>(c.type)], c.most);
        EXPECT_EQ(layout.in_address_order, c.in_order);
        EXPECT_EQ(layout.end_type, '0' + c.relay.end_type);
        EXPECT_EQ(layout.start_address, c.relay.start);
    }
    // A data record of no bytes gives none, wherever it points.
    Relay plain;
    plain.count = false;
    std::vector<std::string> lines = relay_lines(*image, plain);
    lines.insert(lines.begin() + 2, record(3, 0x10000, 4, {}, "\n"));
    auto decoded = std::make_unique<ClockImage>();
    SRecordLayout layout{};
    ASSERT_EQ(any_verdict(joined(lines), *decoded, layout), "");
    EXPECT_EQ(decoded->bytes, image->bytes);
    EXPECT_EQ(layout.data_records[2], 1);
    EXPECT_EQ(layout.fewest[2], 0);

    // quorin's own layout is read by quorin's reader, and says so.
    const std::string own = text_of(*image);
    std::string lf_only;
    for (char c : own)
        if (c != '\r') lf_only += c;
    for (const std::string& text : {own, lf_only}) {
        auto decoded = std::make_unique<ClockImage>();
        SRecordLayout layout{};
        ASSERT_EQ(any_verdict(text, *decoded, layout), "");
        EXPECT_TRUE(layout.quorin_layout);
        EXPECT_EQ(decoded->bytes, image->bytes);
    }
}

TEST(SRecord, RecordsThatDoNotGiveEachImageByteOnceAreRefusedAtTheirLine)
{
    const auto image = sample_image();
    const std::vector<std::string> good = relay_lines(*image, Relay{});  // S0, 2048 S1 of 16 bytes, S5, S9
    ASSERT_EQ(good.size(), 2051u);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> change;
        std::string message;
    };
    const Case cases[] = {
        {"a record given twice", [](auto& l) { l.insert(l.begin() + 101, l[3]); },
         "line 102: byte 0020 again, given first on line 4"},
        {"records that overlap",
         [](auto& l) { l[3] = record(1, 0x0018, 2, std::vector<std::uint8_t>(16, 0xF0), "\n"); },
         "line 4: byte 0018 again, given first on line 3"},
        {"a record missing", [](auto& l) { l.erase(l.begin() + 5); l.erase(l.end() - 2); },
         "line 2049: no record gives image bytes 0040-004F"},
        {"the first record missing", [](auto& l) { l.erase(l.begin() + 1); l.erase(l.end() - 2); },
         "line 2049: no record gives image bytes 0000-000F"},
        {"a record past the image",
         [](auto& l) { l.insert(l.end() - 2, record(1, 0x7FF8, 2, std::vector<std::uint8_t>(9, 0), "\n")); },
         "line 2050: bytes 7FF8-8000 lie outside the image's 0000-7FFF"},
        {"an S2 record at a high address",
         [](auto& l) { l.insert(l.begin() + 7, record(2, 0x10000, 3, {0}, "\n")); },
         "line 8: bytes 10000-10000 lie outside the image's 0000-7FFF"},
        {"a bad checksum", [](auto& l) { l[499][l[499].size() - 2] ^= 1; },
         "line 500: checksum " + good[499].substr(good[499].size() - 3, 1) +
             static_cast<char>(good[499][good[499].size() - 2] ^ 1) + ", expected " +
             good[499].substr(good[499].size() - 3, 2)},
        {"the last record missing", [](auto& l) { l.erase(l.end() - 3); l.erase(l.end() - 2); },
         "line 2049: no record gives image bytes 7FF0-7FFF"},
        {"a type below 0", [](auto& l) { l[38] = "S 1\n"; }, "line 39: \"S 1\" is not an S-record"},
        {"a byte count and nothing more", [](auto& l) { l[39] = "S100\n"; },
         "line 40: byte count 00, too few for an S1 record's 2 address bytes"},
        {"a count that does not match", [](auto& l) { l.erase(l.begin() + 9); },
         "line 2049: S5 record counts 2048 data records, but 2047 come before it"},
        {"a record after the end record", [](auto& l) { l.push_back(l[1]); },
         "line 2052: text after the S9 record"},
        {"no end record", [](auto& l) { l.pop_back(); }, "line 2051: missing the end record (S7, S8 or S9)"},
        {"a lower-case digit", [](auto& l) { l[20][8] = 'a'; },
         std::string("line 21: 'a") + good[20][9] + "' is not two upper-case hex digits"},
        {"an S4 record", [](auto& l) { l[30][1] = '4'; }, "line 31: an S4 record, a type reserved and never written"},
        {"an S4 record of its checksum alone", [](auto& l) { l[30] = "S401FE\n"; },
         "line 31: an S4 record, a type reserved and never written"},
        {"a type that is no digit", [](auto& l) { l[31] = "SZ\n"; }, "line 32: \"SZ\" is not an S-record"},
        {"a line that is no record", [](auto& l) { l[32] = "\n"; }, "line 33: \"\" is not an S-record"},
        {"a line that is only its CR LF", [](auto& l) { l[32] = "\r\n"; },
         "line 33: \"\" is not an S-record"},
        {"a type and no bytes", [](auto& l) { l[33] = "S1\n"; },
         "line 34: \"S1\" is not a whole number of bytes from 1 to 256"},
        {"more bytes than a byte count counts", [](auto& l) { l[34] = "S1" + std::string(2 * 257, '0') + "\n"; },
         "line 35: \"S1" + std::string(38, '0') + "...\" is not a whole number of bytes from 1 to 256"},
        {"too few bytes for the address", [](auto& l) { l[35] = "S10200FD\n"; },
         "line 36: byte count 02, too few for an S1 record's 2 address bytes"},
        {"a record that does not begin with S", [](auto& l) { l[36][0] = 'X'; },
         "line 37: \"X" + good[36].substr(1, 39) + "...\" is not an S-record"},
        {"control bytes", [](auto& l) { l[37] = std::string(50, '\x01') + "\n"; },
         "line 38: \"" + [] { std::string q; for (int i = 0; i < 40; ++i) q += "\\x01"; return q; }() +
             "...\" is not an S-record"},
        {"an odd digit count", [](auto& l) { l[40].insert(2, "1"); },
         "line 41: \"S11" + good[40].substr(2, 37) + "...\" is not a whole number of bytes from 1 to 256"},
        {"a byte count that does not match", [](auto& l) { l[50][3] = '2'; },
         "line 51: byte count 12, expected 13"},
        {"an end record with data", [](auto& l) { l.back() = record(9, 0, 2, {1}, "\n"); },
         "line 2051: the S9 end record holds 1 data bytes, expected none"},
        {"a count record with data", [](auto& l) { l[2049] = record(5, 2048, 2, {0, 0}, "\n"); },
         "line 2050: the S5 count record holds 2 bytes after its count, expected none"},
        {"a 24-bit count record with data", [](auto& l) { l[2049] = record(6, 2048, 3, {7}, "\n"); },
         "line 2050: the S6 count record holds 1 byte after its count, expected none"},
        {"a line without its line feed", [](auto& l) { l.back().pop_back(); },
         "line 2051: \"S9030000FC\" has no line feed; lines end with CR LF or LF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = good;
        c.change(lines);
        auto decoded = std::make_unique<ClockImage>();
        SRecordLayout layout{};
        const std::string message = any_verdict(joined(lines), *decoded, layout);
        EXPECT_EQ(message, c.message);
    }
}

// A file that begins as quorin writes it keeps quorin's reader's message.
TEST(SRecord, DamageToQuorinsLayoutIsNamedAsBefore)
{
    const auto image = sample_image();
    const std::string own = text_of(*image);
    constexpr std::size_t LINE = 28;
    std::string cut = own;
    cut.erase(99 * LINE, LINE);  // the other reader would find bytes missing at the end
    std::string header = record(0, 0, 2, {'x'}, "\r\n") + own;
    header[header.size() - 1000] = header[header.size() - 1000] == '0' ? '1' : '0';  // a digit of line 4062
    auto decoded = std::make_unique<ClockImage>();
    SRecordLayout layout{};
    EXPECT_EQ(any_verdict(cut, *decoded, layout), "line 100: address 0320, expected 0318");
    // Line 2 or 19 missing: the other reader finds bytes missing at the end.
    for (const std::size_t line : {2u, 19u}) {
        std::string missing = own;
        missing.erase((line - 1) * LINE, LINE);
        char message[64];
        std::snprintf(message, sizeof message, "line %zu: address %04zX, expected %04zX", line, line * 8,
                      (line - 1) * 8);
        EXPECT_EQ(any_verdict(missing, *decoded, layout), message);
    }
    // Cut where a record would begin, by a prefix of the S9 record or by a
    // last line that is not the S9 record: both without a line feed.
    EXPECT_EQ(any_verdict(own.substr(0, 99 * LINE) + "S9", *decoded, layout),
              "line 100: \"S9\" has no line feed; lines end with CR LF or LF");
    EXPECT_EQ(any_verdict(own.substr(0, 4096 * LINE) + "S9030001FB", *decoded, layout),
              "line 4097: \"S9030001FB\" has no line feed; lines end with CR LF or LF");
    // A data record of the next address where the S9 record belongs.
    const std::string past = own.substr(0, 4096 * LINE) + record(1, 0x8000, 2, std::vector<std::uint8_t>(8, 0), "\r\n");
    EXPECT_EQ(any_verdict(past, *decoded, layout),
              "line 4097: \"S10B8000000000000000000074\", expected the S9 record \"S9030000FC\"");
    // Line 5 as an S2 record gives bytes that later records give again.
    std::string s2 = own;
    s2[4 * LINE + 1] = '2';
    EXPECT_EQ(any_verdict(s2, *decoded, layout),
              "line 5: \"" + s2.substr(4 * LINE, 26) + "\" is not an S1 record of 8 bytes");
    // Both readers refuse line 5 itself; quorin's reader says it.
    std::string no_record = own;
    no_record.replace(4 * LINE, 26, "SZ");
    EXPECT_EQ(any_verdict(no_record, *decoded, layout), "line 5: \"SZ\" is not an S1 record of 8 bytes");
    EXPECT_EQ(any_verdict("\n" + own, *decoded, layout), "line 1: \"\" is not an S1 record of 8 bytes");
    // Line 10 as two records of 4 bytes, the second with a bad checksum: the
    // other reader reads past quorin's fault and names its own.
    const std::vector<std::uint8_t> bytes(image->bytes.begin() + 72, image->bytes.begin() + 80);
    std::string split = own;
    std::string second = record(1, 76, 2, {bytes.begin() + 4, bytes.end()}, "\r\n");
    second[second.size() - 3] = second[second.size() - 3] == '0' ? '1' : '0';
    split.replace(9 * LINE, LINE, record(1, 72, 2, {bytes.begin(), bytes.begin() + 4}, "\r\n") + second);
    EXPECT_EQ(any_verdict(split, *decoded, layout).rfind("line 11: checksum ", 0), 0u);
    // Cut after a data record's CR: no line feed, though the byte past the
    // cut, never the reader's to look at, is one.
    Fault cut_fault{};
    EXPECT_FALSE(read_any_srecord_image(own.data(), 99 * LINE + 27, *decoded, layout, cut_fault));
    EXPECT_EQ(cut_fault.at.first, 100);
    Message cut_error{};
    fault_text(cut_fault, nullptr, cut_error);
    EXPECT_EQ(std::string(cut_error.text),
              "line 100: \"" + own.substr(99 * LINE, 26) + "\\x0D\" has no line feed; lines end with CR LF or LF");
    EXPECT_EQ(any_verdict(header, *decoded, layout).rfind("line 4062: checksum ", 0), 0u);
    // A line lost, and further on a record of its own outside the image:
    // that record is named.
    std::string outside = cut;
    outside.replace(298 * LINE, LINE, record(1, 0x7FFC, 2, std::vector<std::uint8_t>(8, 0), "\r\n"));
    EXPECT_EQ(any_verdict(outside, *decoded, layout), "line 299: bytes 7FFC-8003 lie outside the image's 0000-7FFF");
}

// A file in another layout whose first line is quorin's own: its faults are
// named at their own lines, not at the line where quorin's layout ends.
TEST(SRecord, AnotherLayoutThatBeginsAsQuorinsIsRefusedAtTheLineAtFault)
{
    const auto image = sample_image();
    for (const char* line_end : {"\r\n", "\n"}) {
        SCOPED_TRACE(line_end[0] == '\r' ? "CR LF" : "LF");
        Relay relay;
        relay.length = 32, relay.header = false, relay.line_end = line_end;
        std::vector<std::string> good = relay_lines(*image, relay);  // 1024 S1 of 32 bytes, S5, S9
        // The first 32 bytes as 8, as quorin writes them, and 24.
        const auto bytes = [&image](std::size_t from, std::size_t to) {
            return std::vector<std::uint8_t>(image->bytes.begin() + from, image->bytes.begin() + to);
        };
        good[0] = record(1, 8, 2, bytes(8, 32), line_end);
        good.insert(good.begin(), record(1, 0, 2, bytes(0, 8), line_end));
        good[good.size() - 2] = record(5, 1025, 2, {}, line_end);
        ASSERT_EQ(good[0], text_of(*image).substr(0, 26) + line_end);
        auto decoded = std::make_unique<ClockImage>();
        SRecordLayout layout{};
        ASSERT_EQ(any_verdict(joined(good), *decoded, layout), "");
        ASSERT_FALSE(layout.quorin_layout);

        struct Case {
            const char* what;
            std::function<void(std::vector<std::string>&)> change;
            std::string message;
        };
        const char* end = line_end;
        const Case cases[] = {
            {"bytes outside the image",
             [&](auto& l) { l.insert(l.begin() + 412, record(1, 0x7FF8, 2, std::vector<std::uint8_t>(9, 0), end)); },
             "line 413: bytes 7FF8-8000 lie outside the image's 0000-7FFF"},
            {"a record given twice", [](auto& l) { l.insert(l.begin() + 412, l[4]); },
             "line 413: byte 0060 again, given first on line 5"},
            {"a record missing", [&](auto& l) { l.erase(l.begin() + 412); l[1024] = record(5, 1024, 2, {}, end); },
             "line 1026: no record gives image bytes 3360-337F"},
            {"a count record with data", [&](auto& l) { l[1025] = record(5, 1025, 2, {0}, end); },
             "line 1026: the S5 count record holds 1 byte after its count, expected none"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<std::string> lines = good;
            c.change(lines);
            EXPECT_EQ(any_verdict(joined(lines), *decoded, layout), c.message);
        }
    }
}

// Digits anywhere in a record of quorin's layout, each found where it is.
TEST(SRecord, EachBadDigitIsNamedWhereItIs)
{
    const std::string own = text_of(*sample_image());
    for (std::size_t at : {2u, 3u, 8u, 9u, 17u, 24u, 25u}) {
        SCOPED_TRACE(at);
        std::string text = own;
        const std::size_t line = 7;
        text[line * 28 + at] = at == 17 ? 'f' : 'g';  // a lower-case digit is as bad as none
        auto decoded = std::make_unique<ClockImage>();
        std::string why;
        EXPECT_FALSE(read_records(text, *decoded, why));
        const std::size_t pair = line * 28 + 2 + (at - 2) / 2 * 2;
        EXPECT_EQ(why, "line 8: '" + text.substr(pair, 2) + "' is not two upper-case hex digits");
    }
    // A record followed by one more character before its line end, either line end.
    for (const char* end : {"\n", "\r\n"}) {
        std::string text = own;
        text.replace(27, 1, std::string("X") + end).erase(26, 1);
        text.insert(26, "X");
        auto decoded = std::make_unique<ClockImage>();
        std::string why;
        EXPECT_FALSE(read_records(text, *decoded, why));
        EXPECT_EQ(why.rfind("line 1: \"S10B", 0), 0u) << why;
    }
}

} // namespace
