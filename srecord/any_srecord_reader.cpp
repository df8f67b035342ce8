// Any well-formed file of S-records that gives the image's bytes exactly
// once: the layouts other S-record tools write when they pass a recording on.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "srecord_fault.h"
#include "srecord_format.h"
#include "srecord_reader.h"
#include "zeroed.h"

namespace {

constexpr std::size_t MAX_RECORD_BYTES = 255 + 1;  // the byte count and what it counts
constexpr char FIRST_TYPE = '0';
constexpr char LAST_TYPE = '9';

enum class Kind { Header, Data, Count, End, Reserved };

struct RecordType {
    Kind kind;
    std::size_t address_bytes;
};

// What each type S0 to S9 is, and how many bytes its address takes.
constexpr RecordType RECORD_TYPES[] = {
    {Kind::Header, 2},    // S0: header text
    {Kind::Data, 2},      // S1: data at a 16-bit address
    {Kind::Data, 3},      // S2: 24-bit
    {Kind::Data, 4},      // S3: 32-bit
    {Kind::Reserved, 0},  // S4: never written
    {Kind::Count, 2},     // S5: how many data records came before, in 16 bits
    {Kind::Count, 3},     // S6: in 24 bits
    {Kind::End, 4},       // S7: end, with a 32-bit start address
    {Kind::End, 3},       // S8: 24-bit
    {Kind::End, 2},       // S9: 16-bit
};

// The line of each image byte's record, 0 while none has given it.
struct Coverage {
    std::array<std::uint32_t, IMAGE_BYTES> line;
};

struct Record {
    int type;
    std::uint32_t address;
    const std::uint8_t* data;
    std::size_t data_bytes;
};

// One line as a record: type, digits, byte count and checksum. The faults a
// record of quorin's layout can have are worded as quorin's reader words
// them.
bool parse_record(const char* line, std::size_t length, std::size_t number, std::uint8_t (&bytes)[MAX_RECORD_BYTES],
                  Record& record, Fault& error)
{
    if (length < 2 || line[0] != 'S' || line[1] < FIRST_TYPE || line[1] > LAST_TYPE) {
        set_quoted_fault(error, number, line, length, "is not an S-record");
        return false;
    }
    record.type = line[1] - FIRST_TYPE;
    const char* digits = line + TYPE_CHARS;
    const std::size_t digit_count = length - TYPE_CHARS;
    const std::size_t count = digit_count / 2;
    if (digit_count % 2 != 0 || count < 1 || count > MAX_RECORD_BYTES) {
        set_quoted_fault(error, number, line, length, "is not a whole number of bytes from 1 to 256");
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        int seen = 0;
        bytes[i] = record_byte(digits + 2 * i, seen);
        if (!only_digits_seen(seen)) {
            set_digit_fault(error, number, digits + 2 * i);
            return false;
        }
    }
    const std::size_t address_bytes = RECORD_TYPES[record.type].address_bytes;
    if (bytes[0] != count - 1) {
        set_byte_count_fault(error, number, bytes[0], static_cast<unsigned>(count - 1));
        return false;
    }
    if (count < 1 + address_bytes + RECORD_CHECKSUM_BYTES) {
        set_line_fault(error, number, "byte count %02X, too few for an S%d record's %zu address bytes", bytes[0],
                  record.type, address_bytes);
        return false;
    }
    const std::uint8_t checksum = checksum_of_pairs(bytes, count - 1);
    if (bytes[count - 1] != checksum) {
        set_checksum_fault(error, number, bytes[count - 1], checksum);
        return false;
    }
    record.address = 0;
    for (std::size_t i = 0; i < address_bytes; ++i) record.address = record.address << 8 | bytes[1 + i];
    record.data = bytes + 1 + address_bytes;
    record.data_bytes = count - 1 - address_bytes - RECORD_CHECKSUM_BYTES;
    return true;
}

struct ReadState {
    SRecordLayout layout;
    int data_records;
    std::uint32_t next_address;  // where the data record before ended
    std::size_t end_line;        // 0 until the end record
    std::size_t fault_line;      // where the first fault is
    bool record_fault;           // the fault is in one record, not in what the records give together
    std::size_t quorin_line;     // where quorin's reader stopped
    bool other_layout;           // the record there is not of quorin's data records' length
};

// A byte given twice is a fault of what the records give together, which a
// damaged record of quorin's layout can cause further on: one at the wrong
// address, a line lost or doubled. A byte outside the image is the fault of
// its own record, since every record of quorin's layout lies inside.
bool take_data(const Record& record, std::size_t number, Coverage& coverage, ClockImage& image, ReadState& state,
               Fault& error)
{
    SRecordLayout& layout = state.layout;
    const std::size_t t = static_cast<std::size_t>(record.type - 1);
    const std::uint64_t end = std::uint64_t{record.address} + record.data_bytes;
    if (record.data_bytes > 0 && end > IMAGE_BYTES) {  // a record of no bytes gives none outside
        set_line_fault(error, number, "bytes %X-%llX lie outside the image's %s", record.address,
                  static_cast<unsigned long long>(end - 1), IMAGE_ADDRESSES_TEXT);
        return false;
    }
    state.record_fault = false;
    for (std::size_t i = 0; i < record.data_bytes; ++i) {
        const std::size_t at = record.address + i;
        if (coverage.line[at] != 0) {
            set_line_fault(error, number, "byte %04zX again, given first on line %u", at, coverage.line[at]);
            return false;
        }
        coverage.line[at] = static_cast<std::uint32_t>(number);
        image.bytes[at] = record.data[i];
    }
    const int bytes = static_cast<int>(record.data_bytes);
    const bool first_of_its_type = layout.data_records[t] == 0;
    layout.fewest[t] = first_of_its_type ? bytes : std::min(layout.fewest[t], bytes);
    layout.most[t] = first_of_its_type ? bytes : std::max(layout.most[t], bytes);
    ++layout.data_records[t];
    layout.in_address_order = layout.in_address_order && record.address == state.next_address;
    state.next_address = static_cast<std::uint32_t>(end);
    ++state.data_records;
    state.record_fault = true;
    return true;
}

bool take_record(const Record& record, std::size_t number, Coverage& coverage, ClockImage& image,
                 ReadState& state, Fault& error)
{
    SRecordLayout& layout = state.layout;
    switch (RECORD_TYPES[record.type].kind) {
    case Kind::Header: ++layout.headers; return true;
    case Kind::Data: return take_data(record, number, coverage, image, state, error);
    case Kind::Count:
        if (record.data_bytes != 0) {
            set_line_fault(error, number, "the S%d count record holds %zu %s after its count, expected none",
                      record.type, record.data_bytes, record.data_bytes == 1 ? "byte" : "bytes");
            return false;
        }
        if (record.address != static_cast<std::uint32_t>(state.data_records)) {
            set_line_fault(error, number, "S%d record counts %u data records, but %d come before it", record.type,
                      record.address, state.data_records);
            return false;
        }
        ++layout.counts;
        return true;
    case Kind::End:
        if (record.data_bytes != 0) {
            set_line_fault(error, number, "the S%d end record holds %zu data bytes, expected none", record.type,
                      record.data_bytes);
            return false;
        }
        layout.end_type = static_cast<char>(FIRST_TYPE + record.type);
        layout.start_address = record.address;
        state.end_line = number;
        return true;
    case Kind::Reserved: break;
    }
    set_line_fault(error, number, "an S4 record, a type reserved and never written");
    return false;
}

bool read_records(const char* text, std::size_t size, Coverage& coverage, ClockImage& image, ReadState& state,
                  Fault& error)
{
    std::uint8_t bytes[MAX_RECORD_BYTES];
    std::size_t at = 0;
    std::size_t number = 1;
    state.record_fault = true;
    for (; at < size; ++number) {
        state.fault_line = number;
        const char* line = text + at;
        const TextLine read = line_at(text, size, at);
        const std::size_t length = read.length;
        if (read.line_end == 0) {
            set_unended_fault(error, number, line, length);
            return false;
        }
        at += length + read.line_end;
        if (state.end_line != 0) {
            set_text_after_end_fault(error, number, state.layout.end_type);
            return false;
        }
        Record record;
        if (!parse_record(line, length, number, bytes, record, error)) return false;
        if (number == state.quorin_line) state.other_layout = length != DATA_RECORD_CHARS;
        if (!take_record(record, number, coverage, image, state, error)) return false;
    }
    state.fault_line = number;
    state.record_fault = false;
    if (state.end_line == 0) {
        set_line_fault(error, number, "missing the end record (S7, S8 or S9)");
        return false;
    }
    for (std::size_t first = 0; first < IMAGE_BYTES; ++first) {
        if (coverage.line[first] != 0) continue;
        std::size_t last = first;
        while (last + 1 < IMAGE_BYTES && coverage.line[last + 1] == 0) ++last;
        state.fault_line = state.end_line;
        set_line_fault(error, state.end_line, "no record gives image bytes %04zX-%04zX", first, last);
        return false;
    }
    return true;
}

} // namespace

bool read_any_srecord_image(const char* text, std::size_t size, ClockImage& image, SRecordLayout& layout,
                            Fault& error)
{
    layout = SRecordLayout{};
    layout.quorin_layout = true;
    if (read_srecord_image(text, size, image, error)) return true;

    auto* coverage = allocate_zeroed<Coverage>();
    if (coverage == nullptr) {
        set_line_fault(error, 0, "can't allocate memory for the records");
        error.kind = FaultKind::NoMemory;
        return false;
    }
    ReadState state{};
    state.layout.in_address_order = true;
    state.quorin_line = static_cast<std::size_t>(error.at.first);
    image = ClockImage{};
    Fault other;
    const bool read = read_records(text, size, *coverage, image, state, other);
    std::free(coverage);
    if (read) {
        layout = state.layout;
        return true;
    }
    // quorin's reader stops at the first line that is not as quorin writes
    // it. Past a line 1 that quorin would write, where that line is a record
    // of quorin's length (at another address, another type or a digit
    // changed), its message says more about a damaged recording than a fault
    // that follows from it later; a record of another length there begins
    // another layout, whose own faults are named.
    const std::size_t quorin_line = state.quorin_line;
    if (state.fault_line > quorin_line && (quorin_line <= 1 || state.record_fault || state.other_layout))
        error = other;
    return false;
}
