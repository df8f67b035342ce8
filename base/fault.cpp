#include "fault.h"

#include "decimal_digits.h"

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

namespace {

char* put_text(char* at, const char* text)
{
    while (*text != '\0') *at++ = *text++;
    return at;
}

} // namespace

char* put_place(char* at, const char* name, std::size_t name_length, const FaultAt& place)
{
    if (name != nullptr) {
        std::memcpy(at, name, name_length);
        at += name_length;
        *at++ = ':';
        if (place.place == FaultPlace::Line) {
            at = put_decimal(at, static_cast<std::uint32_t>(place.first));
            *at++ = ':';
        }
        *at++ = ' ';
    }
    switch (place.place) {
    case FaultPlace::File: return at;
    case FaultPlace::Line:
        if (name != nullptr) return at;
        at = put_text(at, "line ");
        break;
    case FaultPlace::Clock: at = put_text(at, "clock "); break;
    case FaultPlace::Clocks:
        at = put_text(at, "clocks ");
        at = put_decimal(at, static_cast<std::uint32_t>(place.first));
        *at++ = '-';
        at = put_decimal(at, static_cast<std::uint32_t>(place.last));
        return put_text(at, ": ");
    case FaultPlace::Word: at = put_text(at, "word "); break;
    }
    at = put_decimal(at, static_cast<std::uint32_t>(place.first));
    return put_text(at, ": ");
}

void fault_text(const Fault& fault, const char* name, Message& out)
{
    // The name, the widest place, the first bytes of the text and the NUL.
    constexpr std::size_t name_room = MESSAGE_CAPACITY - PLACE_CAPACITY - CUT_NAME_TEXT_ROOM - 1;
    std::size_t name_length = name != nullptr ? std::strlen(name) : 0;
    if (name_length > name_room) name_length = name_room;
    char* const end = put_place(out.text, name, name_length, fault.at);
    const std::size_t used = static_cast<std::size_t>(end - out.text);
    std::snprintf(end, MESSAGE_CAPACITY - used, "%s", fault.text.text);
}
