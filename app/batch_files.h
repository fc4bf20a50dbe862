// SPDX-License-Identifier: Apache-2.0
// Reading and safely replacing files, whole or block by block, with the system's reason on
// failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that no file opened later
// takes its number and is then taken for standard input, output or error.
void KeepStandardDescriptorsOpen();

// A source file read block by block.
class SourceFile {
  public:
    SourceFile() = default;
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // Opens path for reading; a folder is refused. "-" and a name of one of the process's open
    // descriptors (/dev/stdin, /dev/fd/N) read that descriptor from where it stands. On failure
    // returns false with error set.
    bool Open(const std::string& path, std::string& error);
    // The size left to read when opened, 0 when it is not a regular file.
    std::uint64_t Size() const { return size_; }
    // Reads the next block of at most maxBytes into block; an empty block means the end.
    bool Read(std::string& block, std::size_t maxBytes, std::string& error);
    // Reads up to maxBytes ahead into prefix without using them up: the next Reads give them
    // first. complete tells whether prefix is all there is. Works on pipes too.
    bool Peek(std::string& prefix, std::size_t maxBytes, bool& complete, std::string& error);
    // Gives bytes (the end of what Read gave) back: the next Read gives them first.
    void PutBack(std::string_view bytes);
    // True when the file read is the one with this device and inode number.
    bool IsFile(std::uint64_t device, std::uint64_t inode) const;
    // True for a regular file, which ReadAgain can read again whatever Read took.
    bool CanReadAgain() const { return regular_; }
    // Reads at most maxBytes from offset, counted from where reading started, into block
    // (empty at the end). The file is replaced by name only, so this still reads the source.
    bool ReadAgain(std::uint64_t offset, std::string& block, std::size_t maxBytes,
                   std::string& error);

  private:
    // Reads into into from got on until maxBytes or the end; at: the file offset of into[0]
    // (read with pread, the file position left alone), or -1 to read on from the position.
    bool ReadDescriptor(char* into, std::size_t maxBytes, std::size_t& got, std::string& error,
                        std::int64_t at = -1);

    int fd_ = -1;
    bool regular_ = false;
    std::uint64_t start_ = 0; // where reading started
    std::string path_;
    std::string peeked_; // read ahead by Peek, not yet given out
    std::size_t peekedAt_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

// The new contents of a destination, written block by block; on failure before Commit the
// destination is as it was.
// - A regular file (or a new one) is written to an unnamed temporary file beside it, which takes
//   its place on Commit, with the old file's owner, group, mode, ACLs and extended attributes.
//   A file of more than one hard link is overwritten in place on Commit instead, so that all its
//   names see the new contents.
// - "-" and a name of an open descriptor (/dev/stdout, /dev/fd/N, /proc/<pid>/fd/N) are written
//   into that descriptor where it stands; one that reads the source is written after the
//   source is read.
// - A symbolic link is followed, never replaced; an existing file that is not regular (a device,
//   a FIFO) is written into directly.
class DestinationFile {
  public:
    DestinationFile() = default;
    // Removes the temporary file unless committed.
    ~DestinationFile();
    DestinationFile(const DestinationFile&) = delete;
    DestinationFile& operator=(const DestinationFile&) = delete;

    // Prepares writing to path; source, when given, is the file converted. On failure returns
    // false with error set.
    bool Open(const std::string& path, std::string& error, const SourceFile* source = nullptr);
    // Appends data.
    bool Write(std::string_view data, std::string& error);
    // Puts everything written in place as the destination's contents.
    bool Commit(std::string& error);

    // For tests: whether temporary files may be unnamed (O_TMPFILE); without, they are named
    // as on a file system that has no unnamed files.
    static void AllowUnnamedTemporaries(bool allow);

  private:
    // Direct: written into the destination itself. Replace: written to a temporary file that
    // replaces the destination. CopyInto: written to a temporary file copied into out_ at the end.
    enum class Way { Direct, Replace, CopyInto };

    bool Fail(int code, std::string& error);
    bool OpenDescriptor(const std::string& path, int owner, int number, const SourceFile* source,
                        std::string& error);
    bool MakeTemporary(const std::string& directory, std::string& error);
    bool CommitReplacing(std::string& error);
    bool CommitCopying(std::string& error);

    Way way_ = Way::Direct;
    int fd_ = -1;           // what Write writes to
    int out_ = -1;          // CopyInto: where the contents go at the end
    bool inPlace_ = false;  // CopyInto a whole file, not at a descriptor's position
    std::string target_;    // the file that gets the contents, links resolved
    std::string temporary_; // a temporary file's name, while it has one
    unsigned mode_ = 0;
    bool replacing_ = false; // an existing file gets replaced
    unsigned owner_ = 0, group_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t flushedUpTo_ = 0;
};

// Reads every byte of path into contents. On failure returns false and error says
// which file and why.
bool ReadWholeFile(const std::string& path, std::string& contents, std::string& error);

// Writes data as the whole new contents of path, as DestinationFile does. On failure returns
// false with error set.
bool WriteFileReplacing(const std::string& path, std::string_view data, std::string& error);

} // namespace morvane
