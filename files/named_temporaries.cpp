#include "named_temporaries.h"

namespace {

bool named_only = false;

} // namespace

void use_named_temporaries() { named_only = true; }

bool named_temporaries_only() { return named_only; }
