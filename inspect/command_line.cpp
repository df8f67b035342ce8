#include "command_line.h"

#include <cstring>

#include "argument_quote.h"
#include "hex_field.h"
#include "options.h"
#include "standard_stream.h"
#include "xsvf_export.h"

namespace {

// The options that take a value, and where it goes. A file name may not be
// empty; the other values say for themselves what they accept.
struct ValueOption {
    const char* name;
    const char* CommandLine::*field;
    bool is_file;
};

constexpr ValueOption VALUE_OPTIONS[] = {
    {"--stk", &CommandLine::stk, true},
    {"--check-stk", &CommandLine::check_stk, true},
    {"--bank", &CommandLine::bank, false},
    {"--svf", &CommandLine::svf, true},
    {"--xsvf", &CommandLine::xsvf, true},
    {"--vcd", &CommandLine::vcd, true},
    {"--chain", &CommandLine::chain, false},
    {"--tck", &CommandLine::tck, false},
};

// The options that take none.
enum class Flag { Words, NoCheck, Help, Version };

struct FlagOption {
    const char* name;
    Flag flag;
};

constexpr FlagOption FLAG_OPTIONS[] = {
    {"--words", Flag::Words},
    {"--no-check", Flag::NoCheck},
    {"-h", Flag::Help},
    {"--help", Flag::Help},
    {"--version", Flag::Version},
};

bool is_named(const char* name, const char* arg, std::size_t length)
{
    return std::strlen(name) == length && std::strncmp(name, arg, length) == 0;
}

CommandKind refuse(Message& why, const char* format, const char* value)
{
    set_message(why, format, quote_argument(value).text);
    return CommandKind::UsageError;
}

// What the options given together must satisfy, once all are read.
CommandKind check_together(CommandLine& line, Message& why)
{
    if (line.recording == nullptr && line.check_stk == nullptr) {
        set_message(why, "no recording named");
        return CommandKind::UsageError;
    }
    const bool bank_alone = line.bank != nullptr && line.stk == nullptr && line.check_stk == nullptr;
    if ((line.stk != nullptr && line.bank == nullptr) || bank_alone) {
        set_message(why, "--stk and --bank go together");
        return CommandKind::UsageError;
    }
    const char* const inputs[] = {line.recording, line.stk, line.check_stk};
    int from_standard_input = 0;
    for (const char* input : inputs) from_standard_input += input != nullptr && is_standard_stream(input);
    if (from_standard_input > 1) {
        set_message(why, "standard input (-) can be read only once");
        return CommandKind::UsageError;
    }
    if (line.tck != nullptr && !parse_tck(line.tck, line.exports.tck_hz, why)) return CommandKind::UsageError;
    if (line.chain != nullptr) {
        if (!parse_chain(line.chain, line.exports.chain, why)) return CommandKind::UsageError;
        if (line.xsvf != nullptr && !xsvf_fits(line.exports.chain, quote_argument(line.chain).text, why))
            return CommandKind::UsageError;
    }
    if (line.bank != nullptr) line.bank_address = parse_hex_field(line.bank, BANK_ADDR_MAX_CHARS);
    return CommandKind::Run;
}

} // namespace

CommandKind parse_command_line(int argc, const char* const* argv, CommandLine& line, Message& why)
{
    line = CommandLine{};
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (options_ended || arg[0] != '-' || arg[1] == '\0') {
            if (line.recording != nullptr) return refuse(why, "more than one recording: %s", arg);
            line.recording = arg;
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options_ended = true;
            continue;
        }
        // --name=value: the value after the first `=`, as getopt_long reads it.
        const char* equals = arg[1] == '-' ? std::strchr(arg, '=') : nullptr;
        const std::size_t length = equals != nullptr ? static_cast<std::size_t>(equals - arg) : std::strlen(arg);
        bool known = false;
        for (const FlagOption& option : FLAG_OPTIONS) {
            if (!is_named(option.name, arg, length)) continue;
            if (equals != nullptr) return refuse(why, "%s takes no value", option.name);
            if (option.flag == Flag::Help) return CommandKind::Help;
            if (option.flag == Flag::Version) return CommandKind::Version;
            if (option.flag == Flag::Words) line.words = true;
            if (option.flag == Flag::NoCheck) line.exports.check_tdo = false;
            known = true;
        }
        for (const ValueOption& option : VALUE_OPTIONS) {
            if (!is_named(option.name, arg, length)) continue;
            const char* value = equals != nullptr ? equals + 1 : nullptr;
            if (value == nullptr) {
                if (i + 1 >= argc) return refuse(why, "%s needs a value", option.name);
                value = argv[++i];
            }
            if (option.is_file && *value == '\0') return refuse(why, "%s needs a file name", option.name);
            line.*option.field = value;
            known = true;
        }
        if (!known) return refuse(why, "unknown option %s", arg);
    }
    return check_together(line, why);
}
