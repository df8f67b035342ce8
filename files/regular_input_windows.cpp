#include "regular_input.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "standard_stream.h"

std::FILE* open_regular_file(const char* name)
{
    const bool standard = is_standard_stream(name);
    struct _stat64 info;
    const bool regular = standard ? _fstat64(_fileno(stdin), &info) == 0 : _stat64(name, &info) == 0;
    if (!regular || (info.st_mode & _S_IFMT) != _S_IFREG) return nullptr;
    if (standard) _setmode(_fileno(stdin), _O_BINARY);
    return standard ? stdin : std::fopen(name, "rb");
}

bool is_regular_file(const char* name)
{
    struct _stat64 info;
    return _stat64(name, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

bool is_missing(const char* name)
{
    struct _stat64 info;
    return _stat64(name, &info) != 0 && errno == ENOENT;
}
