#include "fault.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void set_fault_v(Fault& fault, FaultAt at, const char* format, std::va_list args)
{
    fault.kind = FaultKind::Content;
    fault.at = at;
    fault.error = 0;
    std::vsnprintf(fault.text.text, sizeof fault.text.text, format, args);
}

void set_fault(Fault& fault, FaultAt at, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    set_fault_v(fault, at, format, args);
    va_end(args);
}

void usage_fault(Fault& fault, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    set_fault_v(fault, whole_file(), format, args);
    va_end(args);
}

void set_system_fault(Fault& fault, FaultKind kind, FaultAt at, int error, const char* text)
{
    set_fault(fault, at, "%s", text);
    fault.kind = kind;
    fault.error = error;
}

void fault_text(const Fault& fault, const char* name, Message& out)
{
    const char* why = fault.text.text;
    const FaultAt& at = fault.at;
    const char* sep = name != nullptr ? ": " : "";
    if (name == nullptr) name = "";
    switch (at.place) {
    case FaultPlace::File:
        set_message(out, "%s%s%s", name, sep, why);
        break;
    case FaultPlace::Line:
        if (*name != '\0') set_message(out, "%s:%d: %s", name, at.first, why);
        else set_message(out, "line %d: %s", at.first, why);
        break;
    case FaultPlace::Clock: set_message(out, "%s%sclock %d: %s", name, sep, at.first, why); break;
    case FaultPlace::Clocks: set_message(out, "%s%sclocks %d-%d: %s", name, sep, at.first, at.last, why); break;
    case FaultPlace::Word: set_message(out, "%s%sword %d: %s", name, sep, at.first, why); break;
    }
}
