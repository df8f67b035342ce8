#include "standard_descriptors.h"

// A program started without a stream is given a handle that writes nowhere:
// nothing to take.
bool hold_standard_descriptors() { return true; }
