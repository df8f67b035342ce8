#include "export_files.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>

#include "replacement.h"
#include "write_all.h"

namespace {

// The system's reason for the fault write_exports returns (an errno value),
// 0 where there is none: set where the fault is found, before anything
// else can change errno.
int fault_error = 0;

// A fault with its reason.
ExportFault failure(ExportFault fault, int error)
{
    fault_error = error;
    return fault;
}

// One output being written: its descriptor where it is written in place,
// and the replacement (replacement.h) that puts a file's new text there.
struct Slot {
    int fd;
    bool deferred;  // replaced last, as nothing could undo it (no second link)
    Replacement* file;
};
Slot slots[MAX_OUTPUTS];
static_assert(MAX_OUTPUTS <= MAX_REPLACEMENTS, "a replacement for each output");

// A fault of the system's, by its errno value.
ExportFault fault_of(int error)
{
    return failure(error == EACCES ? ExportFault::PermissionDenied : ExportFault::CantWrite, error);
}

// Before any text is written, a file there that may not be replaced now is
// refused, so that no other export is replaced first; then the new text in
// a flushed file of its own beside the target.
ExportFault prepare_file(const ExportTarget& target, const ExportText& text, Slot& slot)
{
    if (!may_replace(*slot.file, target.path) || !make_new_file(*slot.file, target.path)) return fault_of(errno);
    if (write_new_text(*slot.file, text.bytes, text.size) != NewText::Written)
        return failure(ExportFault::CantWrite, errno);
    return ExportFault::None;
}

// The new file under the target's name, the old one kept by a second link
// so that one move undoes it; where no second link can be made (FAT), the
// move waits for the end, as nothing could undo it.
ExportFault replace_file(const ExportTarget& target, Slot& slot)
{
    if (slot.file->existed && !keep_old_file(*slot.file, target.path)) {
        slot.deferred = true;
        return ExportFault::None;
    }
    return move_new_file(*slot.file, target.path) ? ExportFault::None : fault_of(errno);
}

// Every replacement made, then the ones nothing undoes; a fault or a signal
// meanwhile undoes what can be undone.
ExportFault replace_files(const ExportTarget* targets, int count, int& failed)
{
    wait_with_signals();
    ExportFault fault = ExportFault::None;
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        failed = i;
        if (targets[i].kind == TargetKind::Replace) fault = replace_file(targets[i], slots[i]);
    }
    const bool interrupted = fault == ExportFault::None && signal_waiting();
    for (int i = 0; i < count && fault == ExportFault::None && !interrupted; ++i) {
        failed = i;
        if (slots[i].deferred && !move_new_file(*slots[i].file, targets[i].path)) fault = fault_of(errno);
    }
    for (int i = 0; i < count; ++i) {
        if (fault != ExportFault::None || interrupted) undo_replacement(*slots[i].file, targets[i].path);
        let_old_file_go(*slots[i].file);
    }
    end_signal_wait(interrupted);  // the signal that came ends the run here
    return interrupted ? failure(ExportFault::CantWrite, EINTR) : fault;
}

} // namespace

ExportFault write_exports(const ExportTarget* targets, const ExportText* texts, int count, int& failed, int& error)
{
    fault_error = 0;
    Replacement* files = begin_replacements(INSPECT_TEMPORARY_PREFIX);
    for (int i = 0; i < MAX_OUTPUTS; ++i) slots[i] = Slot{-1, false, &files[i]};
    ExportFault fault = ExportFault::None;
    // In place first, so that nothing is replaced when one cannot be opened.
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        Slot& slot = slots[i];
        failed = i;
        if (targets[i].kind == TargetKind::StandardOutput) {
            _setmode(_fileno(stdout), _O_BINARY);
            slot.fd = _fileno(stdout);
        } else if (targets[i].kind == TargetKind::InPlace) {
            slot.fd = _open(targets[i].name, _O_WRONLY | _O_BINARY);
            if (slot.fd < 0) fault = failure(ExportFault::CantWrite, errno);
        }
    }
    // Every file's new text ready, and every file there known to be one
    // that may be replaced, before anything is written in place or replaced.
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        failed = i;
        if (targets[i].kind == TargetKind::Replace) fault = prepare_file(targets[i], texts[i], slots[i]);
    }
    for (int i = 0; i < count && fault == ExportFault::None; ++i) {
        if (targets[i].kind == TargetKind::Replace) continue;
        failed = i;
        if (!write_all(slots[i].fd, texts[i].bytes, texts[i].size)) fault = failure(ExportFault::CantWrite, errno);
    }
    if (fault == ExportFault::None) fault = replace_files(targets, count, failed);
    remove_temporaries();
    for (int i = 0; i < count; ++i) {
        if (targets[i].kind == TargetKind::InPlace && slots[i].fd >= 0) _close(slots[i].fd);
        end_replacement(*slots[i].file);
    }
    error = fault_error;
    return fault;
}
