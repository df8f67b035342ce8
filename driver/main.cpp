// quorin: the one place that prints what a run came to and ends the
// process. Exit status: 0 a recording made (or --help, --version), 1 any
// failure, with its message on standard error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control_escape.h"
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

// A name as quorin's messages print it (control_escape.h): the name itself
// when nothing in it needs escaping, as for every ordinary name, so that
// those messages read as they always have; else a copy, escaped, that
// `held` keeps for the caller to free. nullptr with no memory.
const char* shown(const char* name, char*& held)
{
    held = nullptr;
    const std::size_t length = escaped_length(name);
    if (length == std::strlen(name)) return name;
    const std::size_t size = length + 1;  // and the NUL
    held = static_cast<char*>(std::malloc(size));
    if (held == nullptr) return nullptr;
    escape_controls(name, held, size);
    return held;
}

// An error in one line and one call, so that it reaches a shared standard
// error whole: the prefix, the text, each name shown and what follows it.
// With no memory to show a name, quorin's message of no memory instead.
int print_error(const QuorinEnd& end)
{
    const auto text = [](const char* piece) { return piece != nullptr ? piece : ""; };
    char* held[2] = {};
    const char* names[2] = {};
    bool shown_all = true;
    for (int i = 0; i < 2; ++i)
        if (end.names[i] != nullptr) {
            names[i] = shown(end.names[i], held[i]);
            shown_all = shown_all && names[i] != nullptr;
        }
    if (shown_all)
        std::fprintf(stderr, "%s%s%s%s%s%s\n", ERROR_PREFIX, end.text, text(names[0]), text(end.after[0]),
                     text(names[1]), text(end.after[1]));
    else
        std::fprintf(stderr, "%s%s\n", ERROR_PREFIX, QUORIN_NO_MEMORY);
    std::free(held[0]);
    std::free(held[1]);
    return end.status;
}

} // namespace

int main(int argc, char** argv)
{
    if (!hold_standard_descriptors()) return fail_with_reason("can't open /dev/null for a closed standard stream");
    QuorinEnd end;
    run_quorin(argc, argv, end);
    if (end.text == nullptr) return end.status;
    if (end.error) return print_error(end);
    const int printed = std::fputs(end.text, end.stream);
    // --help and --version: a standard output that takes no text is a failure.
    if (end.stream == stdout && (printed == EOF || std::fflush(stdout) != 0))
        return fail_with_reason("can't write standard output");
    return end.status;
}
