// The files the game keeps and writes. One small interface, so that each host can give its
// own storage behind it (files_posix.cpp for Linux; a browser build gives its own).
//
// Rules every host keeps:
// - A reader never blocks on or swallows something endless: only regular files (and, when
//   asked, pipes and standard input) are read, and no more than a stated number of bytes.
// - A replaced file is either the old one or the whole new one, never half written, and only
//   a regular file is ever replaced.
// - A symbolic link at a given path is followed only when it belongs to the player or to the
//   owner of the folder it sits in (the rule Linux keeps in sticky shared folders), so that
//   nobody else can point the game's writes elsewhere.
// Failures give false (or ReadStatus::Failed) and a short reason in `why`; nothing is printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ReadStatus : uint8_t {
    Read,     // the whole file is in `text`
    Missing,  // nothing by that name: the one case in which a caller may create the file
    Failed,   // anything else, `why` says what; the file must be left alone
};

struct ReadLimits {
    size_t MaxBytes = 0;     // a longer file is a failure ("larger than ..."),
    bool CutLonger = false;  // unless its first MaxBytes bytes are wanted
    bool Pipes = false;      // named pipes and "-" (standard input) are read too
};

// Reads a whole file within the limits.
ReadStatus ReadWholeFile(const std::string& path, const ReadLimits& limits, std::string& text, std::string& why);

// Replaces (or creates) the regular file at `path` with `bytes`: written to a randomly named
// temporary file beside it, synced and renamed over it. Where no temporary file can be made
// (a read-only folder) but the file itself may be written, it is rewritten in place instead.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& why);

// The same for `relative` inside `folder`, following no symbolic link below the folder.
// `relative` must pass IsPlainRelativePath.
bool ReplaceFileInFolder(const std::string& folder, const std::string& relative, std::string_view bytes,
                         std::string& why);

// A path that stays inside the folder it is taken from: not empty, not absolute, no ".."
// part, no control characters.
bool IsPlainRelativePath(std::string_view path);

// The first part of `relative` inside `folder` that is a symbolic link ("pics" of
// "pics/a.png", or the whole path), or empty when none of its parts that exist is one.
std::string FirstLinkInFolder(const std::string& folder, const std::string& relative);

// False (with the reason) when `path` is a symbolic link that the rule above does not let the
// game follow; true for anything else, a missing path included.
bool MayFollowLinkAt(const std::string& path, std::string& why);

// True when the folder exists (links followed as for reading).
bool IsFolder(const std::string& path);

// True when both paths name the same existing file (compared by device and inode; "-" is
// standard input), or the same place when neither exists yet.
bool SameFile(const std::string& a, const std::string& b);

// An advisory lock on the folder holding `path`, shared by the copies of the game that
// read, merge and write a file there. Taking it waits for the copy that holds it.
struct FolderLock {
    int Handle = -1;
};
// False when the folder cannot be locked (the caller goes on without the lock).
bool LockFolderOf(const std::string& path, FolderLock& lock);
void UnlockFolder(FolderLock& lock);

// Removes the temporary files ReplaceFile made for `path` that no running copy is writing
// (left by a copy killed mid-save). Only the player's own regular files are touched.
void RemoveStaleTemporaries(const std::string& path);

// A regular file directly in a folder, as a listing finds it.
struct FolderFile {
    std::string Name;
    uint64_t Bytes = 0;
};
// The regular files directly in `folder`; links and everything else are left out.
bool ListFolderFiles(const std::string& folder, std::vector<FolderFile>& out, std::string& why);
// Removes the regular file `name` (a plain name, no '/') directly in `folder`; never a link
// or what it points to.
bool RemoveFileInFolder(const std::string& folder, const std::string& name, std::string& why);

// An output written as the game goes (a recording), replaced like every other output: it is
// written into a temporary file beside the target and renamed over it at a checkpoint and at
// the close, so that until then the old file stays whole (a full disk leaves it as it was) and
// a hard link at the path is replaced, not written through. Only a regular file is replaced.
// After a failed write the file keeps what was written whole before it; nothing more is written.
struct OutputFile {
    int Handle = -1;
    int Folder = -1;
    std::string Name;       // in Folder
    std::string Temporary;  // in Folder, until placed
    uint64_t Written = 0;   // bytes written whole
    bool Placed = false;    // the file at the path is this output
    bool Failed = false;    // a write failed: nothing more is written
    bool Refused = false;   // set by a failed open: the path is no place for an output (not a
                            // write that failed, such as a full disk)
};
bool OpenOutputFile(OutputFile& f, const std::string& path, std::string& why);
bool WriteOutput(OutputFile& f, std::string_view bytes, std::string& why);
// A checkpoint: what was written so far is synced and put in place of the old file.
bool PlaceOutput(OutputFile& f, std::string& why);
// Places and closes; false (with the reason) when the output is not whole. An output that
// failed before it was ever placed is removed, and the old file stays.
bool CloseOutput(OutputFile& f, std::string& why);
