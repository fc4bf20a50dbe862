// SPDX-License-Identifier: Apache-2.0
// A conversion step's tables saved to a file at build time and mapped back at start: building
// the tables of s2t takes several milliseconds (most of a small file's run), mapping a file the
// system holds in its cache a fraction of one. An image that is missing, of another build or
// damaged is not used; the caller builds its tables instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The blobs of a step's image.
enum TableBlob : std::uint32_t {
    kBmpBlob = 1, // what each BMP character needs
    kSinglesBlob,
    kPairsBlob,
    kFirstBitsBlob,
    kPairTableBlob,
    kCandidatesBlob,
    // its quiet map's, where it has one
    kQuietMapBlob = 0x100,
    kQuietOthersBlob,
    kQuietStartsBlob,
    kQuietNearStartsBlob,
    kQuietTriplesBlob,
    kQuietJoinedBlob,
    kQuietStartersBlob,
};

class TableImage {
  public:
    // The image of key in dir, or nullptr when there is none that this build can use.
    static std::shared_ptr<const TableImage> Map(const std::string& dir, std::string_view key);
    ~TableImage();
    TableImage(const TableImage&) = delete;
    TableImage& operator=(const TableImage&) = delete;

    // The blob saved under tag as elements of T; nullopt when missing or not whole elements.
    template <class T> std::optional<std::span<const T>> Blob(std::uint32_t tag) const {
        const std::optional<std::string_view> bytes = Bytes(tag);
        if (!bytes || bytes->size() % sizeof(T) != 0)
            return std::nullopt;
        return std::span<const T>(reinterpret_cast<const T*>(bytes->data()),
                                  bytes->size() / sizeof(T));
    }
    std::optional<std::string_view> Bytes(std::uint32_t tag) const;
    // The tags of its blobs, in the order they were added.
    std::vector<std::uint32_t> Tags() const;

  private:
    TableImage() = default;
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    struct Entry {
        std::uint32_t tag;
        std::string_view bytes;
    };
    std::vector<Entry> entries_;
};

// Collects a step's tables and writes them as the image of a key.
class TableImageWriter {
  public:
    template <class T> void Add(std::uint32_t tag, std::span<const T> values) {
        AddBytes(tag, {reinterpret_cast<const char*>(values.data()), values.size_bytes()});
    }
    void AddBytes(std::uint32_t tag, std::string_view bytes);
    // Writes the image of key into dir (through a temporary file, renamed when whole); false
    // with errno set when it cannot.
    bool Write(const std::string& dir, std::string_view key) const;

  private:
    std::vector<std::pair<std::uint32_t, std::string>> blobs_;
};

// The file name of key's image.
std::string TableImageFileName(std::string_view key);

// Where the images of this installation lie: MORVANE_TABLES_DIR when set (empty: none), else
// the tables folder beside the program (a build tree), under ../share/morvane (an installed
// one) or where the build installs them (a program elsewhere, such as Python); empty when none
// is found.
const std::string& DefaultTableImageDir();

} // namespace morvane
