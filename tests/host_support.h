// What the tests need from the host: memory streams, temporary directories,
// files, and running a program. One interface on Linux and on Windows.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// A read stream over `bytes`; the string must outlive the stream.
std::FILE* memory_stream(std::string& bytes);

// A temporary directory, removed with everything in it at the end of scope.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

struct RunResult {
    int status;       // the exit status, -1 when the program did not exit (on Windows, ended after a minute)
    std::string out;  // standard output; on Windows every CR LF read as LF
    std::string err;  // standard error, the same way
};

// Runs argv[0] (looked up on PATH unless it has a slash) in `dir`.
RunResult run_program(const std::string& dir, const std::vector<std::string>& argv);

bool on_path(const std::string& program);

// The exit status of a command run in a folder of its own, for probes of
// what this host allows: probes that run at once never share their output.
int probe_status(const std::vector<std::string>& argv);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
