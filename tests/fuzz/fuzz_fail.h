// In the fuzz target a failure does not end the process: it jumps back into
// the harness with the message it would have printed.
#pragma once

#include <csetjmp>
#include <string>

struct FailCatcher {
    std::jmp_buf jump;
    std::string message;
    bool armed = false;
};

extern FailCatcher fail_catcher;
