#include "tap_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tap_states.h"

namespace {

constexpr std::uint32_t TARGET_IDCODE = 0x1B0E513Fu;
constexpr std::uint32_t TARGET_IDCODE_INSTRUCTION = 0xE;
constexpr std::uint32_t OTHER_IDCODE_INSTRUCTION = 0x2;  // any of the others with two bits or more
constexpr int IDCODE_LENGTH = 32;
// The two instructions that select the boundary-scan register, 0001 and
// 0011 as shifted (first level first): bit 0 of an instruction is its
// first shifted level.
constexpr std::uint32_t BOUNDARY_INSTRUCTIONS[] = {0x8, 0xC};

struct Device {
    TapDevice kind;
    std::uint32_t idcode;
    TapState state = TapState::TestLogicReset;
    std::uint32_t instruction = 0;
    std::string shift;  // the register between this device's TDI and TDO, index 0 nearest TDO
};

std::string bits_of(std::uint32_t value, int length)
{
    std::string bits;
    for (int i = 0; i < length; ++i) bits += (value >> i & 1) ? '1' : '0';
    return bits;
}

std::uint32_t value_of(const std::string& bits)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bits.size() && i < 32; ++i)
        if (bits[i] == '1') value |= std::uint32_t{1} << i;
    return value;
}

std::uint32_t bypass_of(const Device& device)
{
    return device.kind.ir_length == 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << device.kind.ir_length) - 1;
}

bool has_idcode(const Device& device) { return device.kind.target || device.kind.ir_length >= 2; }

std::uint32_t idcode_instruction(const Device& device)
{
    return device.kind.target ? TARGET_IDCODE_INSTRUCTION : OTHER_IDCODE_INSTRUCTION;
}

// The data register the instruction selects; BYPASS for any instruction a
// device does not know.
const char* selected_register(const Device& device)
{
    if (has_idcode(device) && device.instruction == idcode_instruction(device)) return "IDCODE";
    if (device.kind.target)
        for (const std::uint32_t boundary : BOUNDARY_INSTRUCTIONS)
            if (device.instruction == boundary) return "BOUNDARY";
    return "BYPASS";
}

std::string captured_data(const Device& device)
{
    const std::string name = selected_register(device);
    if (name == "IDCODE") return bits_of(device.idcode, IDCODE_LENGTH);
    if (name == "BOUNDARY") return std::string(static_cast<std::size_t>(device.kind.boundary_length), '0');
    return "0";
}

struct Chain {
    std::vector<Device> devices;  // from TDI
    std::vector<std::vector<TapLoad>>* loads;
    int tdo_stuck;
    std::int64_t edges = 0;
    bool tck = false;
    bool tms = false;
    bool tdi = false;
};

void enter_state(Device& device, std::size_t index, Chain& chain)
{
    switch (device.state) {
    case TapState::TestLogicReset:
        device.instruction = has_idcode(device) ? idcode_instruction(device) : bypass_of(device);
        break;
    case TapState::CaptureIR: device.shift = bits_of(0x1, device.kind.ir_length); break;  // ...01
    case TapState::CaptureDR: device.shift = captured_data(device); break;
    case TapState::UpdateIR:
        (*chain.loads)[index].push_back({true, "IR", device.shift, chain.edges});
        device.instruction = value_of(device.shift);
        break;
    case TapState::UpdateDR:
        (*chain.loads)[index].push_back({false, selected_register(device), device.shift, chain.edges});
        break;
    default: break;
    }
}

void rising_edge(Chain& chain)
{
    ++chain.edges;
    // Each register shifts toward TDO, taking what the device before it
    // (or TDI) presented before the edge.
    bool in = chain.tdi;
    for (Device& device : chain.devices) {
        if (!is_shift(device.state) || device.shift.empty()) continue;
        const bool out = device.shift[0] == '1';
        device.shift.erase(0, 1);
        device.shift += in ? '1' : '0';
        in = out;
    }
    for (std::size_t d = 0; d < chain.devices.size(); ++d) {
        Device& device = chain.devices[d];
        device.state = next_tap_state(device.state, chain.tms);
        enter_state(device, d, chain);
    }
}

bool tdo(const Chain& chain)
{
    if (chain.tdo_stuck >= 0) return chain.tdo_stuck != 0;
    const Device& last = chain.devices.back();
    return is_shift(last.state) && !last.shift.empty() && last.shift[0] == '1';
}

void reset_all(Chain& chain)
{
    for (std::size_t d = 0; d < chain.devices.size(); ++d) {
        chain.devices[d].state = TapState::TestLogicReset;
        enter_state(chain.devices[d], d, chain);
    }
}

void serve(int connection, Chain& chain)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(connection, buffer, sizeof buffer);
        if (n <= 0) return;
        std::string replies;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c >= '0' && c <= '7') {
                const int bits = c - '0';
                const bool tck = (bits & 4) != 0;
                chain.tms = (bits & 2) != 0;
                chain.tdi = (bits & 1) != 0;
                if (tck && !chain.tck) rising_edge(chain);
                chain.tck = tck;
            } else if (c == 'R') {
                replies += tdo(chain) ? '1' : '0';
            } else if (c == 't' || c == 'u') {  // TRST asserted
                reset_all(chain);
            } else if (c == 'Q') {
                if (!replies.empty() && write(connection, replies.data(), replies.size()) < 0) return;
                return;
            }  // blink, system reset and sleeps change nothing here
        }
        if (!replies.empty() && write(connection, replies.data(), replies.size()) < 0) return;
    }
}

} // namespace

std::uint32_t tap_device_idcode(const TapServer& server, int device)
{
    if (server.devices[static_cast<std::size_t>(device)].target) return TARGET_IDCODE;
    // Bit 0 set, as IEEE 1149.1 requires, and a manufacturer field that is
    // not the reserved 0x7F.
    return 0x0A00003Fu + (static_cast<std::uint32_t>(device) << 16);
}

bool start_tap_server(TapServer& server)
{
    server.loads.assign(server.devices.size(), {});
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
        // Each answer to a read of TDO goes out at once: held back for the
        // ACK of the one before (Nagle's rule against the player's delayed
        // ACK), a read waits 40 ms, and a full image takes minutes instead
        // of seconds, or more than a test's time on a busy machine.
        const int no_delay = 1;
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
        Chain chain{{}, &server.loads, server.tdo_stuck};
        for (std::size_t d = 0; d < server.devices.size(); ++d)
            chain.devices.push_back({server.devices[d], tap_device_idcode(server, static_cast<int>(d))});
        reset_all(chain);
        serve(connection, chain);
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
