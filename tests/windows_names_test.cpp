// The names that are devices on Windows, tested on every host: what quorin
// and quorin-inspect refuse there (a port's name, whose opening waits on the
// port), what they keep as the null device, and the files whose names only
// look like devices'.
#include <gtest/gtest.h>

#include <string>

#include "windows_names.h"

namespace {

TEST(WindowsNames, PortsAndTheConsoleInAnyFolderCaseAndExtension)
{
    const char* const devices[] = {
        "CON", "PRN", "AUX", "con", "Prn", "aUx",
        "COM1", "COM9", "com5", "LPT1", "LPT9", "lpt3", "Com7", "lPt2",
        "aux.stk", "AUX.S0", "com1.svf", "lpt1.xsvf", "con.vcd", "prn.txt.bak",
        "aux.", "aux...", "aux ", "aux   ", "aux. ", "aux .stk", "aux  .s0", "COM1 . .svf",
        "COM1:", "aux::", "LPT1:.txt", "prn :",
        "sub\\aux.stk", "sub/aux.s0", "C:\\boards\\rev b\\Com3.svf", "C:/x/y/LPT9",
        "\\aux.stk", "C:aux.stk", "C:\\aux", "..\\con", "./prn.s0",
        "\\\\.\\COM1", "\\\\?\\COM1", "\\\\.\\aux", "//./lpt2", "\\\\?\\con",
        "COM\xB9", "lpt\xB2.svf", "COM\xB3", "COM\xC2\xB9.stk", "LPT\xC2\xB3",
    };
    for (const char* name : devices) EXPECT_EQ(windows_device(name), WindowsDevice::Other) << '"' << name << '"';
}

TEST(WindowsNames, NulIsTheNullDevice)
{
    const char* const nulls[] = {"NUL", "nul", "Nul", "nul.svf", "NUL.s0", "nul.stk", "nul .x", "nul.", "NUL:",
                                 "C:\\boards\\nul.svf", "sub/NUL", "\\\\.\\NUL", "\\\\?\\nul"};
    for (const char* name : nulls) EXPECT_EQ(windows_device(name), WindowsDevice::Null) << '"' << name << '"';
}

TEST(WindowsNames, FilesThatOnlyLookLikeDevices)
{
    const char* const files[] = {
        "", "a", "prog.svf", "prog.s0", "auxiliary.stk", "aux1", "con2.svf", "nul0", "nulls.svf", "prn_",
        "COM", "LPT", "COM0", "LPT0", "COM10", "LPT12.svf", "COMA", "com1x.svf", "COM\xB4", "COM\xC2\xB4",
        "COM\xC2", "COM\xC2\xB9\xB9", " aux", " nul.svf", "x.aux", "prog.com1", "aux.stk\\prog.s0",
        "aux\\prog.stk", "sub/nul/prog.svf", "C:", "C:\\", "aux\\", "COM1\\", "-",
        // Taken as written: a file named aux.s0, not the device.
        "\\\\?\\C:\\boards\\aux.s0", "\\\\.\\C:\\boards\\COM1", "\\\\?\\unix\\tmp\\con.svf", "\\\\.\\COM1.svf",
        "\\\\?\\COM1\\x", "\\\\.\\", "\\\\?\\", "\\\\.", "\\\\?", "\\\\", "//", "\\/", "/\\.\\",
        // A share's path.
        "\\\\server\\share\\aux.stk", "//server/share/COM1", "\\\\aux", "\\\\server\\nul",
        // A server of one letter: its separator where \\.\'s stands.
        "\\\\s\\COM1", "//x/nul",
    };
    for (const char* name : files) EXPECT_EQ(windows_device(name), WindowsDevice::None) << '"' << name << '"';
}

// Every device name, with every extension quorin and quorin-inspect give or
// take, in every case: the rule is the name's, not the example's.
TEST(WindowsNames, EveryPortWithEveryExtension)
{
    const std::string extensions[] = {"", ".stk", ".s0", ".svf", ".xsvf", ".vcd"};
    const std::string names[] = {"CON", "PRN", "AUX"};
    for (const std::string& base : names)
        for (const std::string& extension : extensions) {
            std::string lower = base;
            for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
            EXPECT_EQ(windows_device((base + extension).c_str()), WindowsDevice::Other) << base + extension;
            EXPECT_EQ(windows_device((lower + extension).c_str()), WindowsDevice::Other) << lower + extension;
        }
    for (const std::string port : {"COM", "LPT"})
        for (char digit = '0'; digit <= '9'; ++digit)
            for (const std::string& extension : extensions) {
                const std::string name = port + digit + extension;
                const WindowsDevice expected = digit == '0' ? WindowsDevice::None : WindowsDevice::Other;
                EXPECT_EQ(windows_device(name.c_str()), expected) << name;
                EXPECT_EQ(windows_device(("dir\\" + name).c_str()), expected) << "dir\\" + name;
            }
}

} // namespace
