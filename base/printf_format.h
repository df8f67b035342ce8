// The format check of the functions that take a printf format. On MinGW the
// C library's printf is MinGW's own C99 one (libstdc++ asks for it), which
// knows %zu; the plain archetype there would check against the Microsoft
// run-time's older printf instead. Clang has no gnu_printf.
#pragma once

#if defined(__MINGW32__)
#define PRINTF_FORMAT(format_index, first_arg) __attribute__((format(gnu_printf, format_index, first_arg)))
#else
#define PRINTF_FORMAT(format_index, first_arg) __attribute__((format(printf, format_index, first_arg)))
#endif
