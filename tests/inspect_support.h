// Running quorin-inspect on recordings that the quorin binary wrote.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

inline RunResult inspect(const std::string& dir, std::vector<std::string> args)
{
    args.insert(args.begin(), QUORIN_INSPECT_BINARY);
    return run_program(dir, args);
}

// A directory with prog.stk and the prog.s0 that quorin wrote from it.
struct Recorded {
    TempDir dir;
    Recorded(const std::string& stk, const std::string& bank)
    {
        write_file(dir.file("prog.stk"), stk);
        EXPECT_EQ(run_quorin_binary(dir.path, {"prog", bank}).status, 0);
    }
};
