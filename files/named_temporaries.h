// Test seam shared by both programs: the steps of a system without Linux's
// unnamed temporary files and exchange of two names (RENAME_EXCHANGE),
// taken on Linux too. A temporary file always gets a hidden name, so that a
// test can see what becomes of it, and an export's old file is kept aside
// by a second link before the rename. Each program's main turns it on from
// its own environment variable.
#pragma once

void use_named_temporaries();

// True once use_named_temporaries() has been called.
bool named_temporaries_only();
