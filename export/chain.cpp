#include "chain.h"

#include "stream_layout.h"

Chain target_alone()
{
    Chain chain{};
    chain.device_count = 1;
    chain.target = 0;
    chain.ir_lengths[0] = INSTRUCTION_LENGTH;
    return chain;
}

std::int32_t chain_ir_length(const Chain& chain)
{
    std::int32_t length = 0;
    for (int d = 0; d < chain.device_count; ++d) length += chain.ir_lengths[static_cast<std::size_t>(d)];
    return length;
}

std::int32_t chain_dr_length(const Chain& chain, std::int32_t target_dr_length)
{
    return chain.device_count - 1 + target_dr_length;
}
