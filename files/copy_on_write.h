// Whether a write in place could leave a file part written on a full disk,
// whatever room was reserved first: on a copy-on-write file system every
// overwrite takes new blocks, and the old ones come free only after. The
// exports are written in place only where it could not. POSIX only.
#pragma once

// True when overwriting the file open as `fd` may take new blocks, so that
// a full disk could fail a write in place half way, whatever was reserved
// first: a copy-on-write file system (btrfs, but for a file marked No_COW;
// ZFS; bcachefs), or any file whose blocks another file shares (a reflink
// copy, a snapshot: XFS, btrfs). Where the system cannot say, true: on
// every system but Linux. A network file system that maps no extents (NFS,
// SMB) is taken at its word: what the server does underneath is not seen.
bool overwrite_needs_new_blocks(int fd);
