#include "export_targets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "link_target.h"
#include "standard_stream.h"

bool same_file_to_be(const ExportTarget& a, const ExportTarget& b)
{
    // A target without a last name has no folder either, which is no file.
    return a.kind == TargetKind::Replace && b.kind == TargetKind::Replace && same_file(a.folder, b.folder) &&
           std::strcmp(a.last, b.last) == 0;
}

namespace {

// A file that standard output already writes: an export there is standard
// output, as if named "-". A terminal or other device is not taken for it,
// so that --words can still go to the terminal an export is also sent to.
bool is_standard_output(const struct stat& info)
{
    struct stat out;
    return !S_ISCHR(info.st_mode) && fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == info.st_dev &&
           out.st_ino == info.st_ino;
}

} // namespace

void resolve_target(const char* name, ExportTarget& target)
{
    target = ExportTarget{};
    target.name = name;
    if (is_standard_stream(name)) {
        target.kind = TargetKind::StandardOutput;
        struct stat out;
        if (fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode)) target.file = stat_id(out);
        return;
    }
    struct stat info;
    if (stat(name, &info) == 0) {
        target.file = stat_id(info);
        target.is_socket = S_ISSOCK(info.st_mode);
        if (S_ISDIR(info.st_mode)) {
            target.fault = ExportFault::Directory;
            return;
        }
        if (is_standard_output(info)) {
            target.kind = TargetKind::StandardOutput;
            if (!S_ISREG(info.st_mode)) target.file = FileId{};
            return;
        }
        if (!S_ISREG(info.st_mode)) {
            target.kind = TargetKind::InPlace;
            return;
        }
    } else if (errno == ELOOP) {
        target.fault = ExportFault::LinkLoop;
        return;
    }
    // Links followed one by one to the name the file has or will have, so
    // that the file is replaced and the links stay. A link that /proc makes
    // for an open file (/proc/self/fd/1, which /dev/stdout names) has a text
    // that is no name to follow: the file it reaches is written in place.
    const LinkWalk walk = follow_links(name);
    char* const path = walk.path;
    switch (walk.end) {
    case LinkEnd::Name: break;
    case LinkEnd::NoFile:
        if (errno == ENOENT && walk.links > 0) target.fault = ExportFault::DanglingLink;
        break;
    case LinkEnd::Loop: target.fault = ExportFault::LinkLoop; break;
    case LinkEnd::ProcessLink: target.kind = TargetKind::InPlace; break;
    case LinkEnd::Unreadable:
        target.fault = ExportFault::CantWrite;
        target.error = errno;  // of the link that could not be read, or no memory
        break;
    }
    if (target.fault != ExportFault::None || target.kind == TargetKind::InPlace) {
        std::free(path);
        return;
    }
    target.path = path;
    target.last = path + folder_length(path);
    char* folder = folder_of(path);
    target.folder = folder != nullptr ? file_id(folder) : FileId{};
    std::free(folder);
}
