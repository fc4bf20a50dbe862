// SPDX-License-Identifier: Apache-2.0
// Table images: a header naming the build and the step, a directory of blobs, the blobs each on
// a 64-byte boundary, mapped read-only so that the processes converting share one copy.
//   "MORVTBL1", the build's fingerprint (64 bytes), key size, blob count, the key, then per blob
//   its tag, offset and size.
#include "engine/unicode/table_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/platform/program_dir.h"
#include "engine/unicode/table_fingerprint.h" // kTableFingerprint, made by the build

namespace morvane {

namespace {

namespace fs = std::filesystem;

// Map refuses any file whose first eight bytes differ from these, before it reads anything else.
constexpr char kMagic[8] = {'M', 'O', 'R', 'V', 'T', 'B', 'L', '1'};
// Fingerprint() pads or cuts the build's fingerprint to exactly this width, so the header field
// has a fixed size whatever the fingerprint's length.
constexpr std::size_t kFingerprintSize = 64;
// Map refuses a directory entry whose offset is not a multiple of this. Because mmap returns a
// page-aligned address, each blob's address is then a multiple of 64 as well.
constexpr std::size_t kAlign = 64;
// No step's tables come near this; a larger file is not an image of ours.
constexpr std::size_t kMaxImageBytes = std::size_t{256} << 20;

// Written and read whole with memcpy, so this layout is the file format: 8 + 64 + 4 + 4 = 80
// bytes, with no padding. Changing a field makes every existing image unreadable.
struct Header {
    char magic[8];
    char fingerprint[kFingerprintSize];
    std::uint32_t keySize;
    std::uint32_t count;
};

// 24 bytes per blob. Write fills these in blob order and sets reserved to 0; Map never reads
// reserved.
struct DirectoryEntry {
    std::uint32_t tag;
    std::uint32_t reserved;
    std::uint64_t offset;
    std::uint64_t size;
};

// Write and Map both call this, so an image is accepted only by a build whose padded fingerprint
// is the same. A 40-byte fingerprint, for example, gets 24 trailing spaces.
std::string Fingerprint() {
    std::string fingerprint(kTableFingerprint);
    fingerprint.resize(kFingerprintSize, ' ');
    return fingerprint;
}

// Rounds n up to a multiple of to, which must be non-zero: AlignUp(85, 8) is 88, and AlignUp(128,
// 64) stays 128.
std::size_t AlignUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

// The error_code overload makes a missing or unreadable path count as not a directory instead of
// throwing.
bool IsDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

// data_ is set only once mmap has succeeded. This also unmaps the images that Map gives up on
// after mapping, since those are dropped through their shared_ptr.
TableImage::~TableImage() {
    if (data_ != nullptr)
        munmap(const_cast<unsigned char*>(data_), size_);
}

std::shared_ptr<const TableImage> TableImage::Map(const std::string& dir, std::string_view key) {
    // An empty dir is what DefaultTableImageDir gives when no folder is found, so it means no
    // images.
    if (dir.empty() || key.empty())
        return nullptr;
    const std::string path = (fs::path(dir) / TableImageFileName(key)).string();
    // With O_NOFOLLOW, a symbolic link as the file itself makes the open fail, and no image is
    // used.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    // The file must hold at least a whole header and be no larger than kMaxImageBytes before
    // anything is mapped.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) < sizeof(Header) ||
        static_cast<std::uint64_t>(info.st_size) > kMaxImageBytes) {
        close(fd);
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    // The pages are mapped at once: the walk touches most of them, each a fault otherwise.
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (mapped == MAP_FAILED)
        return nullptr;
    // From here on, returning nullptr drops image, and its destructor unmaps the file.
    std::shared_ptr<TableImage> image(new TableImage());
    image->data_ = static_cast<const unsigned char*>(mapped);
    image->size_ = size;

    Header header;
    std::memcpy(&header, image->data_, sizeof header);
    // Capping count at 64 keeps the directory size computed next small.
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 ||
        std::string_view(header.fingerprint, kFingerprintSize) != Fingerprint() ||
        header.keySize != key.size() || header.count > 64)
        return nullptr;
    const std::size_t keyAt = sizeof header;
    // The key starts right after the 80-byte header, and the directory starts at the next multiple
    // of 8, as Write pads it. A 5-byte key puts the directory at 88.
    const std::size_t directoryAt = AlignUp(keyAt + key.size(), 8);
    if (directoryAt + header.count * sizeof(DirectoryEntry) > size ||
        std::string_view(reinterpret_cast<const char*>(image->data_) + keyAt, key.size()) != key)
        return nullptr;
    for (std::uint32_t i = 0; i < header.count; ++i) {
        DirectoryEntry entry;
        std::memcpy(&entry, image->data_ + directoryAt + i * sizeof entry, sizeof entry);
        // offset is checked against size first, so size - offset cannot wrap. Comparing against
        // that difference, rather than offset + size, cannot overflow.
        if (entry.offset % kAlign != 0 || entry.offset > size || entry.size > size - entry.offset)
            return nullptr;
        // The bytes point into the mapping and live only as long as the image. A repeated tag is
        // kept, but Bytes returns its first entry.
        image->entries_.push_back({entry.tag,
                                   {reinterpret_cast<const char*>(image->data_) + entry.offset,
                                    static_cast<std::size_t>(entry.size)}});
    }
    return image;
}

std::optional<std::string_view> TableImage::Bytes(std::uint32_t tag) const {
    for (const Entry& entry : entries_)
        if (entry.tag == tag)
            return entry.bytes;
    return std::nullopt;
}

std::vector<std::uint32_t> TableImage::Tags() const {
    std::vector<std::uint32_t> tags;
    for (const Entry& entry : entries_)
        tags.push_back(entry.tag);
    return tags;
}

void TableImageWriter::AddBytes(std::uint32_t tag, std::string_view bytes) {
    blobs_.emplace_back(tag, std::string(bytes));
}

bool TableImageWriter::Write(const std::string& dir, std::string_view key) const {
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    const std::string fingerprint = Fingerprint();
    std::memcpy(header.fingerprint, fingerprint.data(), kFingerprintSize);
    header.keySize = static_cast<std::uint32_t>(key.size());
    header.count = static_cast<std::uint32_t>(blobs_.size());
    std::string file(reinterpret_cast<const char*>(&header), sizeof header);
    file.append(key);
    file.resize(AlignUp(file.size(), 8), '\0');
    // The first blob's offset is just past the directory, rounded up to 64. Example: header 80 +
    // 5-byte key gives 88, plus two 24-byte entries is 136, so the first blob sits at 192. If that
    // blob is 100 bytes, the next one is at AlignUp(292, 64) = 320.
    std::size_t at = AlignUp(file.size() + blobs_.size() * sizeof(DirectoryEntry), kAlign);
    for (const auto& [tag, bytes] : blobs_) {
        const DirectoryEntry entry{tag, 0, at, bytes.size()};
        file.append(reinterpret_cast<const char*>(&entry), sizeof entry);
        at = AlignUp(at + bytes.size(), kAlign);
    }
    for (const auto& [tag, bytes] : blobs_) {
        // This padding reaches exactly the offsets the directory recorded, because both loops
        // apply AlignUp to the same sizes in the same order.
        file.resize(AlignUp(file.size(), kAlign), '\0');
        file.append(bytes);
    }
    const std::string path = (fs::path(dir) / TableImageFileName(key)).string();
    // A reader mapping path sees either the old file or the whole new one, because rename replaces
    // the file in one step.
    const std::string temporary = path + ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // errno is saved from the step that failed: fwrite, else fclose, else rename. The later fclose
    // and remove calls cannot then overwrite it.
    int error = errno;
    const bool closed = std::fclose(out) == 0;
    if (written && !closed)
        error = errno;
    if (written && closed && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    if (written && closed)
        error = errno;
    // No half-written image is left; the caller is told why, not what removing it said.
    std::remove(temporary.c_str());
    errno = error;
    return false;
}

// Path separators become underscores, so every key names a single file directly inside dir: "a/b"
// becomes "a_b.tables".
std::string TableImageFileName(std::string_view key) {
    std::string name;
    for (char c : key)
        name += (c == '/' || c == '\\') ? '_' : c;
    return name + ".tables";
}

const std::string& DefaultTableImageDir() {
    // Worked out once, on the first call; later changes to the environment or the file system are
    // not seen.
    static const std::string dir = []() -> std::string {
        if (const char* set = std::getenv("MORVANE_TABLES_DIR"); set != nullptr)
            return set; // empty: no images
        std::error_code error;
        // Search order: beside the program, then the installed data folder relative to it, then
        // the path fixed at build time.
        if (const fs::path program = ProgramDir(error); !error) {
            if (const fs::path besides = program / "tables"; IsDirectory(besides))
                return besides.string();
            if (const fs::path installed = InstalledDataDir(program) / "tables";
                IsDirectory(installed))
                return installed.string();
        }
#ifdef MORVANE_INSTALLED_TABLES
        if (IsDirectory(MORVANE_INSTALLED_TABLES))
            return MORVANE_INSTALLED_TABLES;
#endif
        return {};
    }();
    return dir;
}

} // namespace morvane
