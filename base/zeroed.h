// One object on the heap with every byte 0, as calloc gives it: what
// `new T{}` would give a plain struct, without the C++ run-time library.
// nullptr with no memory; released with std::free.
#pragma once

#include <cstdlib>

template <typename T>
T* allocate_zeroed()
{
    return static_cast<T*>(std::calloc(1, sizeof(T)));
}
