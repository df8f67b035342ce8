#include "command_line.h"

#include <cstring>
#include <string>

#include "argument_quote.h"
#include "hex_field.h"
#include "options.h"
#include "out_buffer.h"
#include "standard_stream.h"
#include "xsvf_export.h"

namespace {

// Every option, in the order --help gives them; a long option may be given
// by any prefix of its name that no other long option shares, as
// getopt_long takes it. An option that takes a value says where it goes
// (`field`); a file name may not be empty, the other values say for
// themselves what they accept.
enum class Flag { None, Words, Json, NoCheck, Help, Version };

struct Option {
    const char* name;
    const char* CommandLine::*field;  // nullptr: a flag
    bool is_file;
    Flag flag;
};

constexpr Option OPTIONS[] = {
    {"--check-stk", &CommandLine::check_stk, true, Flag::None},
    {"--words", nullptr, false, Flag::Words},
    {"--json", nullptr, false, Flag::Json},
    {"--stk", &CommandLine::stk, true, Flag::None},
    {"--bank", &CommandLine::bank, false, Flag::None},
    {"--svf", &CommandLine::svf, true, Flag::None},
    {"--xsvf", &CommandLine::xsvf, true, Flag::None},
    {"--vcd", &CommandLine::vcd, true, Flag::None},
    {"--chain", &CommandLine::chain, false, Flag::None},
    {"--no-check", nullptr, false, Flag::NoCheck},
    {"--tck", &CommandLine::tck, false, Flag::None},
    {"--version", nullptr, false, Flag::Version},
    {"-h", nullptr, false, Flag::Help},
    {"--help", nullptr, false, Flag::Help},
};
constexpr int OPTION_COUNT = static_cast<int>(sizeof OPTIONS / sizeof OPTIONS[0]);

// A flag takes no value, so never a file name.
constexpr bool no_flag_is_a_file()
{
    for (const Option& option : OPTIONS)
        if (option.field == nullptr && option.is_file) return false;
    return true;
}
static_assert(no_flag_is_a_file(), "a flag takes no file name");

constexpr bool is_long(const char* name) { return name[0] == '-' && name[1] == '-'; }

// The longest list of options an ambiguous prefix gives: every long
// option, each after the widest separator (" or "), and the NUL.
constexpr std::size_t longest_option_list()
{
    std::size_t length = 1;
    for (const Option& option : OPTIONS)
        if (is_long(option.name)) length += std::char_traits<char>::length(option.name) + sizeof " or " - 1;
    return length;
}
constexpr std::size_t OPTION_LIST_ROOM = longest_option_list();
static_assert(OPTION_LIST_ROOM < MESSAGE_CAPACITY, "the options an ambiguous prefix begins fit a message");

// The option that the first `length` bytes of `arg` name: the one whose
// whole name they are, else the one long option they begin; nullptr for
// none, and for more than one, with `why` listing them.
const Option* find_option(const char* arg, std::size_t length, bool& ambiguous, Fault& why)
{
    ambiguous = false;
    const Option* begun[OPTION_COUNT];
    int count = 0;
    for (const Option& option : OPTIONS) {
        if (std::strncmp(option.name, arg, length) != 0) continue;
        if (option.name[length] == '\0') return &option;
        if (is_long(option.name) && length > 2) begun[count++] = &option;
    }
    if (count == 1) return begun[0];
    if (count == 0) return nullptr;
    ambiguous = true;
    char list[OPTION_LIST_ROOM];
    char* at = list;
    for (int i = 0; i < count; ++i) {
        at = put_text(at, i == 0 ? "" : i + 1 == count ? " or " : ", ");
        at = put_text(at, begun[i]->name);
    }
    *at = '\0';
    usage_fault(why, "ambiguous option %s: %s", quote_argument(arg, length).text, list);
    return nullptr;
}

CommandKind refuse(Fault& why, const char* format, const char* value)
{
    set_fault(why, whole_file(), format, quote_argument(value).text);
    return CommandKind::UsageError;
}

// The values that say for themselves what they accept, read before
// anything else is judged: a file name given as --chain is refused as a
// chain, not taken for one and then missed as the recording.
CommandKind check_values(CommandLine& line, Fault& why)
{
    if (line.tck != nullptr && !parse_tck(line.tck, line.exports.tck_hz, why)) return CommandKind::UsageError;
    if (line.chain != nullptr) {
        if (!parse_chain(line.chain, line.exports.chain, why)) return CommandKind::UsageError;
        if (line.xsvf != nullptr && !xsvf_fits(line.exports.chain, quote_argument(line.chain).text, why))
            return CommandKind::UsageError;
    }
    if (line.bank != nullptr) line.bank_address = parse_hex_field(line.bank, BANK_ADDR_MAX_CHARS);
    return CommandKind::Run;
}

// What the options given together must satisfy, once all are read.
CommandKind check_together(CommandLine& line, Fault& why)
{
    if (check_values(line, why) != CommandKind::Run) return CommandKind::UsageError;
    if (line.recording == nullptr && line.check_stk == nullptr) {
        usage_fault(why, "no recording named");
        return CommandKind::UsageError;
    }
    const bool bank_alone = line.bank != nullptr && line.stk == nullptr && line.check_stk == nullptr;
    if ((line.stk != nullptr && line.bank == nullptr) || bank_alone) {
        usage_fault(why, "--stk and --bank go together");
        return CommandKind::UsageError;
    }
    if (line.json && line.words) {
        usage_fault(why, "--json and --words do not go together");
        return CommandKind::UsageError;
    }
    const char* const inputs[] = {line.recording, line.stk, line.check_stk};
    int from_standard_input = 0;
    for (const char* input : inputs) from_standard_input += input != nullptr && is_standard_stream(input);
    if (from_standard_input > 1) {
        usage_fault(why, "standard input (-) can be read only once");
        return CommandKind::UsageError;
    }
    return CommandKind::Run;
}

} // namespace

CommandKind parse_command_line(int argc, const char* const* argv, CommandLine& line, Fault& why)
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
        bool ambiguous = false;
        const Option* option = find_option(arg, length, ambiguous, why);
        if (ambiguous) return CommandKind::UsageError;
        if (option == nullptr) return refuse(why, "unknown option %s", arg);
        if (option->field == nullptr) {
            if (equals != nullptr) return refuse(why, "%s takes no value", option->name);
            if (option->flag == Flag::Help) return CommandKind::Help;
            if (option->flag == Flag::Version) return CommandKind::Version;
            if (option->flag == Flag::Words) line.words = true;
            if (option->flag == Flag::Json) line.json = true;
            if (option->flag == Flag::NoCheck) line.exports.check_tdo = false;
            continue;
        }
        const char* value = equals != nullptr ? equals + 1 : nullptr;
        if (value == nullptr) {
            if (i + 1 >= argc) return refuse(why, "%s needs a value", option->name);
            value = argv[++i];
        }
        if (option->is_file && *value == '\0') return refuse(why, "%s needs a file name", option->name);
        line.*option->field = value;
    }
    return check_together(line, why);
}
