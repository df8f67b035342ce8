// How Windows reads a file name that is a device's: CON, PRN, AUX, NUL,
// COM1 to COM9 and LPT1 to LPT9 (and COM or LPT with a superscript 1, 2 or
// 3) name a device in any folder, in any case, with any extension and with
// trailing spaces or dots: `aux.stk`, `C:\boards\Com1.svf`, `nul .s0`.
// Opening a serial or printer port waits on the port (for its carrier, or
// for input that never comes), so the programs refuse those names; NUL is
// the null device, as /dev/null is, and is kept. Pure functions on the text
// of a name, built everywhere, so that the rules are tested on every host;
// only Windows builds act on them.
#pragma once

enum class WindowsDevice {
    None,   // a file's name
    Null,   // NUL: written and read as the null device
    Other,  // a console, serial, printer or auxiliary device
};

// The device `path` names on Windows. A path the system takes as written
// (the `\\?\` and `\\.\` forms) or a share's (`\\server\share\...`) names a
// device only as the bare `\\.\COM1`; any other path by its last component.
WindowsDevice windows_device(const char* path);
