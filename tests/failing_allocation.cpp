// Linked into test builds of both programs with GNU ld's --wrap, so that
// every malloc, calloc and realloc of the programs' own code comes here:
// QUORIN_FAIL_ALLOCATION=N makes the Nth of them fail, as it may on a
// machine short of memory. Once it has, the file named by
// QUORIN_FAILED_ALLOCATION is made, so that a test knows the run came that
// far. The C library's own allocations are its own and never fail here.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* old, std::size_t size);
void* __wrap_malloc(std::size_t size);
void* __wrap_calloc(std::size_t count, std::size_t size);
void* __wrap_realloc(void* old, std::size_t size);
}

namespace {

long calls = 0;

bool fails_now()
{
    const char* nth = std::getenv("QUORIN_FAIL_ALLOCATION");
    if (nth == nullptr || ++calls != std::atol(nth)) return false;
    if (const char* mark = std::getenv("QUORIN_FAILED_ALLOCATION")) {
        const int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd != -1) close(fd);
    }
    errno = ENOMEM;
    return true;
}

} // namespace

void* __wrap_malloc(std::size_t size) { return fails_now() ? nullptr : __real_malloc(size); }

void* __wrap_calloc(std::size_t count, std::size_t size) { return fails_now() ? nullptr : __real_calloc(count, size); }

void* __wrap_realloc(void* old, std::size_t size) { return fails_now() ? nullptr : __real_realloc(old, size); }
