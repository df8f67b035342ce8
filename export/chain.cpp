#include "chain.h"

#include "stream_layout.h"

void add_target(Chain& chain)
{
    chain.target = chain.device_count;
    chain.ir_lengths[static_cast<std::size_t>(chain.device_count++)] = INSTRUCTION_LENGTH;
}

Chain target_alone()
{
    Chain chain{};
    add_target(chain);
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

bool names_idcodes(const Chain& chain)
{
    for (int d = 0; d < chain.device_count; ++d)
        if (chain.idcodes[static_cast<std::size_t>(d)].kind != IdcodeKind::Unchecked) return true;
    return false;
}

std::int32_t reset_dr_length(const Chain& chain)
{
    std::int32_t length = 0;
    for (int d = 0; d < chain.device_count; ++d)
        length += chain.idcodes[static_cast<std::size_t>(d)].kind == IdcodeKind::None ? 1 : IDCODE_LENGTH;
    return length;
}

void idcode_digits(const Idcode& idcode, char (&digits)[IDCODE_DIGITS + 1])
{
    constexpr char HEX[] = "0123456789ABCDEF";
    for (int k = 0; k < IDCODE_DIGITS; ++k) {
        const int shift = 4 * (IDCODE_DIGITS - 1 - k);
        digits[k] = (idcode.care >> shift & 0xF) == 0 ? 'x' : HEX[idcode.value >> shift & 0xF];
    }
    digits[IDCODE_DIGITS] = '\0';
}
