#include "tap_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

constexpr int IR_LENGTH = 4;
constexpr std::uint64_t IR_CAPTURE = 0x1;  // bits 1..0 are 01
constexpr std::uint64_t IDCODE_INSTRUCTION = 0xE;

// The register between TDI and TDO while shifting, first bit nearest TDO.
struct Target {
    TapState state = TapState::TestLogicReset;
    std::uint64_t instruction = IDCODE_INSTRUCTION;
    std::string shift;  // '0'/'1', index 0 nearest TDO
    TapScan scan{false, -1, -1, ""};
    bool tck = false;
    bool tms = false;
    bool tdi = false;
};

std::string bits_of(std::uint64_t value, int length)
{
    std::string bits;
    for (int i = 0; i < length; ++i) bits += (value >> i & 1) ? '1' : '0';
    return bits;
}

std::string data_register(const Target& target)
{
    if (target.instruction == IDCODE_INSTRUCTION) return bits_of(TAP_SERVER_IDCODE, 32);
    if (target.instruction == 0x1 || target.instruction == 0x3) return std::string(286, '0');
    return "0";  // BYPASS and the rest
}

std::uint64_t value_of(const std::string& bits)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bits.size() && i < 64; ++i)
        if (bits[i] == '1') value |= std::uint64_t{1} << i;
    return value;
}

void rising_edge(Target& target, std::vector<TapScan>& scans)
{
    if (target.state == TapState::ShiftDR || target.state == TapState::ShiftIR) {
        target.scan.levels += target.tdi ? '1' : '0';
        target.shift = target.shift.substr(1) + (target.tdi ? '1' : '0');
    }
    target.state = next_tap_state(target.state, target.tms);
    switch (target.state) {
    case TapState::TestLogicReset: target.instruction = IDCODE_INSTRUCTION; break;
    case TapState::CaptureIR:
        target.shift = bits_of(IR_CAPTURE, IR_LENGTH);
        target.scan = {true, -1, -1, ""};
        break;
    case TapState::CaptureDR:
        target.shift = data_register(target);
        target.scan = {false, -1, -1, ""};
        break;
    case TapState::UpdateIR:
        target.instruction = value_of(target.shift);
        scans.push_back(target.scan);
        break;
    case TapState::UpdateDR: scans.push_back(target.scan); break;
    default: break;
    }
}

void serve(int connection, std::vector<TapScan>& scans)
{
    Target target;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(connection, buffer, sizeof buffer);
        if (n <= 0) return;
        std::string replies;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c >= '0' && c <= '7') {
                const int bits = c - '0';
                const bool tck = bits & 4;
                target.tms = bits & 2;
                target.tdi = bits & 1;
                if (tck && !target.tck) rising_edge(target, scans);
                target.tck = tck;
            } else if (c == 'R') {
                const bool shifting = target.state == TapState::ShiftDR || target.state == TapState::ShiftIR;
                replies += shifting && !target.shift.empty() && target.shift[0] == '1' ? '1' : '0';
            } else if (c == 'Q') {
                if (!replies.empty() && write(connection, replies.data(), replies.size()) < 0) return;
                return;
            }  // blink, resets and sleeps change nothing here
        }
        if (!replies.empty() && write(connection, replies.data(), replies.size()) < 0) return;
    }
}

} // namespace

bool start_tap_server(TapServer& server)
{
    server.listener = socket(AF_INET, SOCK_STREAM, 0);
    if (server.listener < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(server.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(server.listener, 1) != 0 ||
        getsockname(server.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    server.port = ntohs(address.sin_port);
    server.worker = std::thread([&server] {
        const int connection = accept(server.listener, nullptr, nullptr);
        if (connection < 0) return;
        serve(connection, server.scans);
        close(connection);
    });
    return true;
}

void stop_tap_server(TapServer& server)
{
    shutdown(server.listener, SHUT_RDWR);  // frees accept() when nobody came
    if (server.worker.joinable()) server.worker.join();
    close(server.listener);
}
