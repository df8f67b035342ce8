// Test seam shared by both programs: a temporary file always gets a hidden
// name, so that a test can see what becomes of it (an unnamed one, Linux's
// O_TMPFILE, leaves nothing to see). Each program's main turns it on from
// its own environment variable.
#pragma once

void use_named_temporaries();

// True once use_named_temporaries() has been called.
bool named_temporaries_only();
