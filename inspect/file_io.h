// The inspector's files: inputs read whole within a bound, so that a device
// or a huge file can neither hang it nor fill memory, and exports written so
// that a failure never leaves a partial file or harms the one it replaces.
#pragma once

#include <cstddef>

enum class ReadResult { Read, CantOpen, CantRead, TooLarge };

// At most `limit` bytes of the file into `bytes` (malloc'd, the caller frees
// it); a file holding more is TooLarge.
ReadResult read_bounded(const char* name, std::size_t limit, char*& bytes, std::size_t& size);

// True when both names exist and are one file, however they are spelled.
bool same_file(const char* a, const char* b);

// `bytes` to a temporary file in the folder of `name`, flushed to disk and
// then renamed onto `name`. False when any step fails; the temporary file is
// then removed and a file already called `name` is as it was.
bool write_file_safely(const char* name, const char* bytes, std::size_t size);
