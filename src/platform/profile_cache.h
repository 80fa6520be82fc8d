#pragma once
// The last INI file read, kept parsed while the file on disk stays the same version.
//
// Every read of a key would otherwise parse the whole file again. A read first compares the
// file's stamp (device, inode, size, modification time in nanoseconds) with that of the parse it
// holds, and parses again on any difference, so a change by another process, in place or by
// replacement, is seen at the next read. A file modified within the last few seconds before it
// was parsed is parsed again at every read until it has settled: file systems stamp times in
// coarse steps, and an edit in the same step as the parse would otherwise leave the stamp equal.
// Safe to use from several threads.

#include <memory>
#include <string>

#include "platform/profile_file.h"

/// The file at path parsed, shared with earlier reads of the same version. A missing file reads
/// as an empty one; an unreadable one as an empty one that refuses to commit (see
/// CProfileFile::Read). Never null.
std::shared_ptr<const CProfileFile> ReadProfileCached(const std::string &path);
