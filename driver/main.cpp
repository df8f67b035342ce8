// quorin: the one place that prints what a run came to and ends the
// process. Exit status: 0 a recording made (or --help, --version), 1 any
// failure, with its message on standard error.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fault.h"
#include "run.h"
#include "standard_descriptors.h"

namespace {

// A failure of the program's own, with the system's reason.
int fail_with_reason(const char* what)
{
    std::fprintf(stderr, "%s%s: %s\n", ERROR_PREFIX, what, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (!hold_standard_descriptors()) return fail_with_reason("can't open /dev/null for a closed standard stream");
    QuorinEnd end;
    run_quorin(argc, argv, end);
    if (end.pieces[0] == nullptr) return end.status;
    // In one call, so that the line reaches a shared standard error whole.
    const char* const* piece = end.pieces;
    const auto text = [](const char* p) { return p != nullptr ? p : ""; };
    const int printed = std::fprintf(end.stream, "%s%s%s%s%s%s", end.error ? ERROR_PREFIX : "", text(piece[0]),
                                     text(piece[1]), text(piece[2]), text(piece[3]), text(piece[4]));
    // --help and --version: a standard output that takes no text is a failure.
    if (end.stream == stdout && (printed < 0 || std::fflush(stdout) != 0))
        return fail_with_reason("can't write standard output");
    return end.status;
}
