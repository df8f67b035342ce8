#include "tap_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

void serve(int connection, TapChain& chain)
{
    char buffer[4096];
    bool tck = false;
    for (;;) {
        const ssize_t n = read(connection, buffer, sizeof buffer);
        if (n <= 0) return;
        std::string replies;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c >= '0' && c <= '7') {
                const int bits = c - '0';
                const bool rising = (bits & 4) != 0 && !tck;
                tck = (bits & 4) != 0;
                if (rising) clock_tap_chain(chain, (bits & 2) != 0, (bits & 1) != 0);
            } else if (c == 'R') {
                replies += tap_chain_tdo(chain) ? '1' : '0';
            } else if (c == 't' || c == 'u') {  // TRST asserted
                reset_tap_chain(chain);
            } else if (c == 'Q') {
                if (!replies.empty() && write(connection, replies.data(), replies.size()) < 0) return;
                return;
            }  // blink, system reset and sleeps change nothing here
        }
        if (!replies.empty() && write(connection, replies.data(), replies.size()) < 0) return;
    }
}

} // namespace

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
        TapChain chain = make_tap_chain(server.devices, server.tdo_stuck);
        serve(connection, chain);
        server.loads = chain.loads;
        for (const TapModelDevice& device : chain.devices) {
            server.states.push_back(device.state);
            server.reset_instruction.push_back(holds_reset_instruction(device));
        }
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
