/*
 * Decides by file identity or by name whether a target collides with another or with an input, and
 * frees a target's path.
 */
#include "export_targets.h"

#include <cstdlib>
#include <cstring>

#include "standard_stream.h"

void release_target(ExportTarget& target)
{
    std::free(target.path);
    target.path = nullptr;
    // Points into the freed `path`, so it must go too.
    target.last = nullptr;
}

bool same_target(const ExportTarget& a, const ExportTarget& b)
{
    if (a.kind == TargetKind::StandardOutput || b.kind == TargetKind::StandardOutput)
        return a.kind == b.kind;
    return same_file(a.file, b.file) || same_file_to_be(a, b);
}

bool target_is_input(const ExportTarget& target, const char* name)
{
    // "-" as input and "-" as output are different streams, so equal spelling proves nothing
    // there.
    const bool named = target.kind != TargetKind::StandardOutput && !is_standard_stream(name);
    if (named && std::strcmp(target.name, name) == 0) return true;
    return same_file(target.file, file_id(name));
}
