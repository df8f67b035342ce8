// The inspector's inputs: read whole within a bound, so that a device or a
// huge file can neither hang it nor fill memory, and a FIFO that nobody
// writes ends the run at once instead of waiting.
#pragma once

#include <cstddef>

// DeviceName: on Windows, a port's or the console's name (COM1, aux.stk;
// windows_names.h), never opened, as opening it waits on the port.
// NoMemory: no room to read the file into.
enum class ReadResult { Read, CantOpen, CantRead, TooLarge, NoWriter, DeviceName, NoMemory };

// At most `limit` bytes of the file into `bytes` (malloc'd, the caller frees
// it); a file holding more is TooLarge. "-" reads standard input (in binary
// mode on Windows). A FIFO named here is opened without waiting for a writer
// and is NoWriter when none is there; one with a writer is read as it writes.
// At CantOpen and CantRead, `error` is the system's reason (an errno value).
ReadResult read_bounded(const char* name, std::size_t limit, char*& bytes, std::size_t& size, int& error);
