#include "host_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Windows programs end their text lines with CR LF on the standard streams;
// the tests compare the lines themselves. A stray CR (CR CR LF) still shows,
// and elsewhere every byte is compared as it is.
std::string text_lines(const std::string& bytes)
{
#ifdef _WIN32
    std::string lines;
    lines.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) lines += bytes[i];
    return lines;
#else
    return bytes;
#endif
}

#ifdef _WIN32

// Far more than any run takes, even under Wine on a busy machine.
constexpr DWORD RUN_TIME_LIMIT_MS = 60000;

// One argument as the C run-time's command-line parser reads it back:
// quoted, with backslashes doubled only where they precede a quote.
std::string quoted_argument(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + '"';
}

HANDLE inheritable_file(const std::string& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

int run_in(const std::string& dir, const std::vector<std::string>& args, const std::string& out_path,
           const std::string& err_path)
{
    // A path is made absolute here: the child's directory is not ours.
    std::string program = args[0];
    if (program.find_first_of("/\\") != std::string::npos) program = fs::absolute(program).string();
    std::string command_line = quoted_argument(program);
    for (std::size_t i = 1; i < args.size(); ++i) command_line += ' ' + quoted_argument(args[i]);

    HANDLE in = inheritable_file("NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = inheritable_file(out_path, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritable_file(err_path, GENERIC_WRITE, CREATE_ALWAYS);
    int status = -1;
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        if (CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &startup,
                           &process)) {
            // A program that hangs (on a device it should not have opened)
            // fails its test instead of stopping the suite.
            if (WaitForSingleObject(process.hProcess, RUN_TIME_LIMIT_MS) == WAIT_TIMEOUT) {
                TerminateProcess(process.hProcess, 1);
                WaitForSingleObject(process.hProcess, INFINITE);
            } else {
                DWORD code = 0;
                if (GetExitCodeProcess(process.hProcess, &code)) status = static_cast<int>(code);
            }
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        } else {
            status = 127;  // as a shell reports a program it cannot start
        }
    }
    for (HANDLE handle : {in, out, err})
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return status;
}

#else

int run_in(const std::string& dir, const std::vector<std::string>& args, const std::string& out_path,
           const std::string& err_path)
{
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
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

} // namespace

std::FILE* memory_stream(std::string& bytes)
{
#ifdef _WIN32
    // No fmemopen: a temporary file that goes away when the stream is closed.
    char dir[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    if (GetTempPathA(sizeof dir, dir) == 0 || GetTempFileNameA(dir, "qrn", 0, name) == 0) return nullptr;
    std::FILE* stream = std::fopen(name, "w+bTD");
    if (stream == nullptr) return nullptr;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() || std::fseek(stream, 0, SEEK_SET) != 0) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
#else
    return fmemopen(bytes.data(), bytes.size(), "rb");
#endif
}

TempDir::TempDir()
{
    std::random_device seed;
    std::mt19937_64 next(seed());
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
        const fs::path candidate = base / ("quorin-test-" + std::to_string(next() % 1000000000u));
        std::error_code error;
        if (fs::create_directory(candidate, error)) path = candidate.string();
    }
    if (path.empty()) {
        std::fprintf(stderr, "can't create a temporary directory in %s\n", base.string().c_str());
        std::abort();
    }
}

TempDir::~TempDir()
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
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
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

RunResult run_program(const std::string& dir, const std::vector<std::string>& args)
{
    const std::string out_path = dir + "/.stdout";
    const std::string err_path = dir + "/.stderr";
    const int status = run_in(dir, args, out_path, err_path);
    RunResult result{status, text_lines(read_file(out_path)), text_lines(read_file(err_path))};
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return result;
}

int probe_status(const std::vector<std::string>& argv)
{
    const TempDir dir;
    return run_program(dir.path, argv).status;
}

bool on_path(const std::string& program)
{
#ifdef _WIN32
    char found[MAX_PATH + 1];
    return SearchPathA(nullptr, program.c_str(), ".exe", sizeof found, found, nullptr) != 0;
#else
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
#endif
}
