// What shapes an export: the board's chain, whether TDO is checked, the
// TCK rate.
#pragma once

#include <cstdint>

#include "chain.h"

struct ExportOptions {
    Chain chain;
    bool check_tdo;        // expect what the chain must return at TDO; off for players that cannot read it
    std::uint32_t tck_hz;  // 0: not given
};

// The target alone, TDO checked, no TCK.
ExportOptions default_export_options();
