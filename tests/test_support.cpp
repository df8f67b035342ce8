#include "test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "stacked_reader.h"

std::FILE* memory_stream(std::string& bytes)
{
    return fmemopen(bytes.data(), bytes.size(), "rb");
}

WordTable read_words(std::string bytes, std::uint32_t bank_address)
{
    WordTable table;
    mark_table_empty(table);
    std::FILE* input = memory_stream(bytes);
    read_stacked_file(input, "memory.stk", bank_address, table);
    std::fclose(input);
    return table;
}

WordTable table_of(const std::vector<WordEntry>& words)
{
    WordTable table{};
    mark_table_empty(table);
    for (std::size_t i = 0; i < words.size(); ++i) table[i] = words[i];
    return table;
}

std::vector<WordEntry> sample_words(int count)
{
    std::vector<WordEntry> words;
    std::uint32_t state = 0x2545F491u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int i = 0; i < count; ++i) {
        const std::uint32_t address = next();
        words.push_back({static_cast<std::uint8_t>(address & 1), address, next(), next()});
    }
    return words;
}

std::string expected_frame(const WordEntry& entry, int index, bool strobe)
{
    auto level = [](std::uint64_t value, int bit) { return (value >> bit & 1) ? '1' : '0'; };
    const std::uint64_t word = std::uint64_t{entry.high_part & 0xFFFF} << 32 | entry.low_part;
    std::string frame(286, '1');
    for (int k = 6; k <= 29; ++k) frame[k] = level(entry.address, 29 - k);
    for (int k : {38, 44, 53, 58, 279}) frame[k] = '0';
    for (int k = 160; k <= 174; k += 2) frame[k] = level(static_cast<std::uint32_t>(index), (174 - k) / 2);
    for (int k = 177; k <= 271; k += 2) frame[k] = level(word, (k - 177) / 2);
    if (strobe) {
        frame[275] = '0';
        frame[entry.bank_flag != 0 ? 4 : 3] = '0';
    }
    return frame;
}

std::string tdi_levels(const ClockImage& image, std::int32_t first, std::int32_t count)
{
    std::string levels;
    for (std::int32_t c = first; c < first + count; ++c) levels += tdi_at(image, c) ? '1' : '0';
    return levels;
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quorin-test-XXXXXX").string();
    path = mkdtemp(pattern.data());
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

bool file_exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

RunResult run_program(const std::string& dir, const std::vector<std::string>& args)
{
    const std::string out_path = dir + "/.stdout";
    const std::string err_path = dir + "/.stderr";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (!std::freopen(out_path.c_str(), "wb", stdout) || !std::freopen(err_path.c_str(), "wb", stderr))
            _exit(127);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    RunResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out_path), read_file(err_path)};
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return result;
}

RunResult run_quorin_binary(const std::string& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{QUORIN_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(dir, argv);
}

bool on_path(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}
