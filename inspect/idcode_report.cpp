#include "idcode_report.h"

void put_idcode_checks(OutBuffer& out, const ExportOptions& options)
{
    if (!options.check_tdo) return;
    const Chain& chain = options.chain;
    for (int d = 0; d < chain.device_count; ++d) {
        const Idcode& idcode = chain.idcodes[static_cast<std::size_t>(d)];
        if (idcode.kind == IdcodeKind::Unchecked) continue;
        char digits[IDCODE_DIGITS + 1];
        idcode_digits(idcode, digits);
        put_format(out, "IDCODE checked after reset: device %d%s %s\n", d + 1, d == chain.target ? " (the target)" : "",
                   idcode.kind == IdcodeKind::None ? "none (BYPASS)" : digits);
    }
}
