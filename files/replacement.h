// The one engine that replaces a file, for both programs: quorin's output
// is one replacement, the exports several made all or none
// (export_files.h). The new text goes to a file of its own in the file's
// folder, unnamed where the system allows it (Linux, unless
// named_temporaries.h says otherwise), else under a hidden name
// (temporary_name.h), held as live (dead_runs.h) before it has a name. It
// takes the old file's owner, group, permission bits and extended
// attributes, or is not used where it cannot (nor where rename_would_lose
// says a rename would change what the file is): the caller then writes the
// old file in place. Flushed, it is put under the file's name by a rename,
// by an exchange of the two names or a rename after a second link to the
// old file (either of which one step undoes), or by a link or a rename
// that replaces nothing where there was no file; an undo takes back only
// what the name still holds of this run's. While a hidden name of the
// run's exists, SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE remove it
// before ending the run by that signal (one ignored when the run began
// stays ignored). SIGKILL or a power cut can leave hidden files behind,
// which a later run in that folder removes (clear_dead_runs).
//
// On Windows (replacement_windows.cpp) the new file always has a hidden
// name beside the file, is moved onto the name by the system, and an old
// file is kept by a second link for the undo; SIGINT, SIGTERM and SIGBREAK
// remove the hidden names, or, while several files are replaced, wait for
// the end of the replacements, which they then undo.
#pragma once

#include <csignal>
#include <cstddef>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#endif

#include "file_identity.h"
#include "temporary_name.h"

// quorin's one output; the inspector's three exports and its report.
constexpr int MAX_REPLACEMENTS = 4;

enum class NewText {
    Written,  // the text in the new file, flushed
    Failed,   // a write or the flush failed: errno says why
    Unkept,   // the new file cannot have what the old one has: write the old one in place
};

#ifdef _WIN32

struct Replacement {
    int fd;               // the new file while it is written
    char* temporary;      // the new file's full name while it exists (malloc'd)
    char* kept;           // a second link to the old file, for the undo (malloc'd)
    volatile bool live;   // `temporary` names a file of this run's, to remove
    bool existed;         // a file was under the name
    bool has_kept;        // `kept` names the old file
    bool replaced;        // the new file is under the name
    FileId made;          // the new file, to know it again under the name
};

// The run's replacements, all empty, that take hidden names under
// `prefix`; the signal handler installed.
Replacement* begin_replacements(const char* prefix);

// True where a move onto `name` would lose what the file open as `fd` is:
// another hard link (which would keep the old text), or a name that is
// itself a link or another reparse point (which the move would replace
// instead of the file it leads to).
bool rename_would_lose(int fd, const char* name);

// Whether the file under the full name `path`, if any, may be replaced now
// (`existed` set): false with errno EACCES for a read-only file or one that
// another program holds open without sharing its deletion (a waveform open
// in a viewer), which a move onto it would fail.
bool may_replace(Replacement& replacement, const char* path);

// A new file under a free hidden name beside `path`, open for writing.
// False with errno.
bool make_new_file(Replacement& replacement, const char* path);

// The text into the new file, flushed, and the file closed.
NewText write_new_text(Replacement& replacement, const char* text, std::size_t size);

// A second link to the old file under a hidden name, so that one move
// undoes the replacement; false where none can be made (FAT).
bool keep_old_file(Replacement& replacement, const char* path);

// The new file moved onto `path` (MOVEFILE_WRITE_THROUGH returns once the
// move is on the disk). False with errno.
bool move_new_file(Replacement& replacement, const char* path);

// Puts back what move_new_file did, while `path` still holds this run's new
// file (another run's since stays): the old file moved back from its
// second link, a new name removed.
void undo_replacement(Replacement& replacement, const char* path);

// From here to end_signal_wait, a signal is noted, not acted on.
void wait_with_signals();

// Whether a signal came since wait_with_signals.
bool signal_waiting();

// The wait over. With `end_run`, a signal that came meanwhile ends the run
// now, once the hidden names are removed; without, the run's work is done
// and its status says so.
void end_signal_wait(bool end_run);

#else

// One file being replaced. The signal handler reads `named` and
// `temporary`, so both change only with the handled signals held back.
struct Replacement {
    int folder_fd;   // the folder the file's name is in, opened by the caller
    int fd;          // the new file
    int old_fd;      // the old file, held as live while a hidden name keeps it
    bool installed;  // the name, where there was no file, holds the new file
    bool holds_old;  // the name holds the new file and `temporary` the old one
    bool exchanged;  // by an exchange of the two names, which one more exchange undoes
    volatile sig_atomic_t named;  // `temporary` names the new file, ours to remove
    char temporary[TEMPORARY_NAME_CAPACITY];
};

// The run's replacements, MAX_REPLACEMENTS of them, all empty, that take
// hidden names under `prefix` (QUORIN_TEMPORARY_PREFIX or
// INSPECT_TEMPORARY_PREFIX); the signal handler installed.
Replacement* begin_replacements(const char* prefix);

// Removes from the folder what dead runs left under the run's prefix
// (dead_runs.h).
void clear_dead_runs(int folder_fd);

// True when no rename can keep what the file `old` (named `last` in the
// folder open as `folder_fd`) is: another hard link shares it (the other
// names would keep the old text), a file is mounted on its name (a bind
// mount, which no rename replaces), or the folder takes no new file
// (writing a file needs no right to make one).
bool rename_would_lose(int folder_fd, const char* last, const struct stat& old);

// A new file's mode before the umask where it is to replace an old one:
// its owner's alone while its text is written, so that a hidden name never
// shows another user the new text of a file they may not read, until it
// takes the old file's mode.
constexpr mode_t REPLACING_MODE = 0600;

// A new file of its own in the folder (`mode` before the umask), held as
// live: unnamed where it can be, else under a hidden name. False with errno.
bool make_new_file(Replacement& replacement, mode_t mode);

// Closes the new file that make_new_file made and removes its hidden name,
// if it has one.
void drop_new_file(Replacement& replacement);

// `size` bytes of `text` into the new file, flushed. With `old` (the old
// file, open as `old_fd`), first its owner and group and its extended
// attributes (only an SELinux label is given to each new file, and it
// counts when the new file got the same one), and after the text its
// permission bits: a write by any user but root clears the set-user-ID and
// set-group-ID bits, and a chown that a file system answers with success
// may still have given nothing, as the new file itself then says.
NewText write_new_text(Replacement& replacement, const char* text, std::size_t size, int old_fd,
                       const struct stat* old);

// How one step that puts the new file under the name came out.
enum class Placed {
    Done,
    Failed,     // errno says why
    Taken,      // the run's hidden name no longer names its new file: another process removed or replaced it
    NameTaken,  // a file came under the name since it was looked at: replace it
    NameGone,   // the file under the name went since: make the name anew
    NoUndo,     // neither an exchange nor a second link: only a plain rename, which nothing undoes, can do it
};

// The new file under a hidden name of its own: one given now to an unnamed
// file, or the one it has, while it is still the new file.
Placed name_new_file(Replacement& replacement);

// The hidden name renamed onto `last`, whatever is there, with the handled
// signals held back so that no handler runs between the two; only while
// the name is still the new file.
Placed rename_new_file(Replacement& replacement, const char* last);

// Replaces the file under `last` so that one step undoes it: the new file
// under `last` and the old one under a hidden name, held as live, by an
// exchange of the names where the system can, else by a second link to the
// old file before the rename.
Placed exchange_new_file(Replacement& replacement, const char* last);

// Where there was no file: the new file under `last` by a link or a rename
// that replaces nothing, so that it never lands on a file that came there
// meanwhile, nor has two names another run could take for a second link.
Placed link_new_file(Replacement& replacement, const char* last);

// Undoes exchange_new_file only while `last` still holds this run's new
// file: the old file goes back under the name; one that another run put
// there since stays, and the old file goes.
void put_back_old(Replacement& replacement, const char* last);

// Undoes link_new_file only while `last` still holds this run's new file.
void remove_new_name(const Replacement& replacement, const char* last);

#endif

// Once every file is in place (and on POSIX systems its folder flushed), or
// put back: the old file's hidden name let go.
void let_old_file_go(Replacement& replacement);

// Removes every hidden name that still names a run's new file.
void remove_temporaries();

// Lets go of what the replacement holds: its open files (not its folder,
// the caller's), on Windows its names.
void end_replacement(Replacement& replacement);
