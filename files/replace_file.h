// A file's new contents put in place whole: written to a temporary file in
// the file's own folder (unnamed on Linux unless named_temporaries.h says
// otherwise, else under a hidden name, see hidden_name.h), given the old
// file's owner, group and permission bits, flushed to the disk, and only
// then renamed onto the file's name, the folder flushed after the rename
// (flush_folder.h). The name holds the old file or the new one at every
// moment, a power cut included; links to the file stay links. POSIX only.
#pragma once

#include <cstddef>

enum class Replacement {
    Replaced,
    Failed,   // the text could not be written (a full disk): nothing replaced; or the folder's flush after
              // the rename failed: the new file is under the name, emptied
    InPlace,  // a replacement would not keep what the file is: nothing done
    Taken,    // another process removed or replaced the temporary file before its rename: nothing replaced
};

// Replaces the regular file open as `fd` (by `name`) with `size` bytes of
// `text`. InPlace where a new file could not be what the old one is to its
// users: another hard link to it, an owner or group this process may not
// give, extended attributes or an ACL, a name that is a mount point (a
// bind-mounted file), a folder where no file can be made, a link that /proc
// makes for an open file; the caller then writes the text into `fd`.
Replacement replace_file(const char* name, int fd, const char* text, std::size_t size);
