// quorin: the one place that prints what a run came to and ends the
// process. Exit status: 0 a recording made (or --help, --version), 1 any
// failure, with its message on standard error.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "run.h"
#include "standard_descriptors.h"

int main(int argc, char** argv)
{
    if (!hold_standard_descriptors()) {
        std::fprintf(stderr, "ERROR: can't open /dev/null for a closed standard stream: %s\n", std::strerror(errno));
        return 1;
    }
    QuorinEnd end;
    run_quorin(argc, argv, end);
    if (end.format == nullptr) return end.status;
    const int printed = std::fprintf(end.stream, end.format, end.first, end.second);
    // --help and --version: a standard output that takes no text is a failure.
    if (end.stream == stdout && (printed < 0 || std::fflush(stdout) != 0)) {
        std::fprintf(stderr, "ERROR: can't write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return end.status;
}
