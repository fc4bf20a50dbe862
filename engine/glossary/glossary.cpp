// SPDX-License-Identifier: Apache-2.0
// The glossary file's format, the list of word pairs and first-match replacement.
#include "engine/glossary/glossary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

#include "engine/glossary/glossary_location.h"
#include "engine/glossary/glossary_text.h"
#include "engine/platform/config_dir.h"
#include "engine/platform/prefault.h"

namespace morvane {

CGlossary g_glossary;

namespace {

constexpr std::size_t DirectionSlot(std::uint32_t direction) {
    return direction == GLOSSARY_TO_TRADITIONAL ? 1 : 0;
}

bool IsSeparator(char c) {
    return c == '<' || c == '>';
}

std::uint32_t SeparatorBits(char c) {
    return c == '<' ? GLOSSARY_TO_SIMPLIFIED : GLOSSARY_TO_TRADITIONAL;
}

// Steps over one character of GBK text: a byte from 0x80 up starts a two-byte character,
// except as the very last byte, which is taken alone rather than read past.
std::size_t NextCharacter(std::string_view text, std::size_t i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size())
        return i + 2;
    return i + 1;
}

// Finds the first separator at or after i outside two-byte characters, stopping at a line
// end when stopAtLineEnd; returns its position or the stop position.
std::size_t ScanWord(std::string_view line, std::size_t i, bool stopAtLineEnd) {
    auto isLineEnd = [&line](std::size_t at) {
        return at < line.size() && (line[at] == '\r' || line[at] == '\n');
    };
    while (i < line.size() && !IsSeparator(line[i]) && !(stopAtLineEnd && isLineEnd(i))) {
        // A lead byte cut off by the line end stays alone: the line end still ends the word.
        i = stopAtLineEnd && isLineEnd(i + 1) ? i + 1 : NextCharacter(line, i);
    }
    return i;
}

const std::string& KeyOf(const GlossaryEntry& entry, std::uint32_t direction) {
    return direction == GLOSSARY_TO_TRADITIONAL ? entry.simplified : entry.traditional;
}

const std::string& ReplacementOf(const GlossaryEntry& entry, std::uint32_t direction) {
    return direction == GLOSSARY_TO_TRADITIONAL ? entry.traditional : entry.simplified;
}

} // namespace

std::string GlossaryPath() {
    return ConfigDir() + "/GB-BIG5.txt";
}

bool CGlossary::Load(bool withShipped, std::string* error) {
    // Every file is read before any pair is added, so a failure leaves the list as it was.
    const std::vector<std::string> paths = GlossaryReadPaths(withShipped);
    std::vector<std::string> contents(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!ReadGlossaryFile(paths[i], contents[i], error))
            return false;
    if (paths.empty()) {
        // Loading nothing is a failure the caller can tell from an empty file.
        if (error != nullptr)
            *error = GlossaryPath() + ": " + std::strerror(ENOENT);
        return false;
    }
    for (const std::string& text : contents)
        LoadText(text);
    return true;
}

bool CGlossary::LoadFile(const std::string& path, std::string* error) {
    std::string contents;
    if (!ReadGlossaryFile(path, contents, error))
        return false;
    LoadText(contents);
    return true;
}

bool ReadGlossaryFile(const std::string& path, std::string& contents, std::string* error) {
    // A device or FIFO could feed bytes without end or block: only a regular file is read.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (error != nullptr)
            *error = path + ": not a regular file";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error != nullptr)
            *error = path + ": " + std::strerror(errno);
        return false;
    }
    // Read in one go into room for the whole file: a glossary of many pairs loads at every start.
    const auto room = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1;
    contents.clear();
    ReserveAtOnce(contents, room);
    contents.resize(room);
    file.read(contents.data(), static_cast<std::streamsize>(contents.size()));
    contents.resize(static_cast<std::size_t>(file.gcount()));
    if (!file.eof() && !file.bad()) { // the file grew since stat: take the rest as well
        std::ostringstream rest;
        rest << file.rdbuf();
        contents += rest.view();
    }
    if (file.bad()) {
        if (error != nullptr)
            *error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

namespace {

// The directions a pair keeps: none for a key that is empty (it would match everywhere without
// moving the scan on).
std::uint32_t UsableDirections(std::string_view simplified, std::string_view traditional,
                               std::uint32_t directions) {
    if (simplified.empty())
        directions &= ~GLOSSARY_TO_TRADITIONAL;
    if (traditional.empty())
        directions &= ~GLOSSARY_TO_SIMPLIFIED;
    return directions & (GLOSSARY_TO_SIMPLIFIED | GLOSSARY_TO_TRADITIONAL);
}

// Calls pair(simplified, traditional, directions) for each pair of a glossary file's bytes.
template <class Pair> void ForEachPair(std::string_view fileBytes, const Pair& pair) {
    std::size_t lineStart = 0;
    while (lineStart < fileBytes.size()) {
        std::size_t lineEnd = fileBytes.find('\n', lineStart);
        lineEnd = lineEnd == std::string_view::npos ? fileBytes.size() : lineEnd + 1;
        const std::string_view line = fileBytes.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd;
        if (line.empty() || line[0] == '[')
            continue;

        std::size_t separator = ScanWord(line, 0, false);
        if (separator >= line.size())
            continue;
        const std::string_view simplified = line.substr(0, separator);
        // Every further separator on the line makes one more pair with the same
        // Simplified word and the text after that separator.
        while (separator < line.size() && IsSeparator(line[separator])) {
            std::uint32_t directions = SeparatorBits(line[separator]);
            std::size_t wordStart = separator + 1;
            if (wordStart < line.size() && IsSeparator(line[wordStart]))
                directions |= SeparatorBits(line[wordStart++]);
            separator = ScanWord(line, wordStart, true);
            pair(simplified, line.substr(wordStart, separator - wordStart), directions);
        }
    }
}

} // namespace

void CGlossary::LoadText(std::string_view fileBytes) {
    if (IsUtf8Glossary(fileBytes)) {
        const std::string gbk = Utf8GlossaryToGbk(fileBytes);
        LoadGbkText(gbk);
        return;
    }
    LoadGbkText(fileBytes);
}

void CGlossary::LoadGbkText(std::string_view fileBytes) {
    // Room for the pairs at once rather than growing pair by pair; counted first, so that lines
    // without a pair (blank, headings, empty words) take none.
    std::size_t pairs = 0;
    std::size_t bytes = 0;
    ForEachPair(fileBytes, [&](std::string_view simplified, std::string_view traditional,
                               std::uint32_t directions) {
        if (UsableDirections(simplified, traditional, directions) != 0) {
            ++pairs;
            bytes += simplified.size() + traditional.size();
        }
    });
    ReserveAtOnce(entries_, entries_.size() + pairs);
    for (GlossaryIndex& index : index_)
        index.Reserve(pairs, bytes);
    ForEachPair(fileBytes, [&](std::string_view simplified, std::string_view traditional,
                               std::uint32_t directions) {
        Add(std::string(simplified), std::string(traditional), directions);
    });
}

void CGlossary::Clear() {
    entries_.clear();
    for (GlossaryIndex& index : index_)
        index.Clear();
}

void CGlossary::Add(std::string simplified, std::string traditional, std::uint32_t directions) {
    directions = UsableDirections(simplified, traditional, directions);
    if (directions == 0)
        return;
    const auto index = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back({directions, std::move(simplified), std::move(traditional)});
    for (std::uint32_t direction : {GLOSSARY_TO_SIMPLIFIED, GLOSSARY_TO_TRADITIONAL}) {
        if ((directions & direction) == 0)
            continue;
        index_[DirectionSlot(direction)].Add(KeyOf(entries_.back(), direction), index,
                                             ReplacementOf(entries_.back(), direction));
    }
}

const GlossaryEntry* CGlossary::Find(std::string_view text, std::size_t position,
                                     std::uint32_t direction) const {
    if (position >= text.size())
        return nullptr;
    std::uint32_t rank = 0;
    std::size_t length = 0;
    const GlossaryIndex& index = index_[DirectionSlot(direction)];
    index.Prepare();
    if (!index.Find(text.substr(position), rank, length))
        return nullptr;
    return &entries_[rank];
}

const GlossaryIndex& CGlossary::PreparedIndex(std::uint32_t direction) const {
    const GlossaryIndex& index = index_[DirectionSlot(direction)];
    index.Prepare();
    return index;
}

std::size_t CGlossary::ApplyPrefix(std::string_view text, bool last, std::uint32_t direction,
                                   Bytes& output) const {
    const GlossaryIndex& index = index_[DirectionSlot(direction)];
    index.Prepare();
    // Where a key or a two-byte character could reach past the end, more text is needed.
    const std::size_t reach = std::max<std::size_t>(index.LongestKey(), 2);
    const std::size_t size = text.size();
    const std::size_t decidable = last ? size : size >= reach ? size - reach + 1 : 0;
    // Text without matches is copied in runs, not character by character.
    std::size_t copied = 0;
    GlossaryIndex::Walker walker(index);
    while (true) {
        const GlossaryIndex::Match match = index.Scan(text, copied, decidable, &walker);
        output.append(text.substr(copied, match.position - copied));
        if (!match.found)
            return match.position;
        output += ReplacementOf(entries_[match.rank], direction);
        copied = match.position + match.length;
    }
}

void CGlossary::Apply(std::string_view source, Bytes& destination, std::uint32_t direction) const {
    destination.clear();
    destination.reserve(source.size() + source.size() / 8);
    ApplyPrefix(source, true, direction, destination);
}

void CGlossary::ApplyToTraditional(std::string_view source, Bytes& destination) const {
    Apply(source, destination, GLOSSARY_TO_TRADITIONAL);
}

void CGlossary::ApplyToSimplified(std::string_view source, Bytes& destination) const {
    Apply(source, destination, GLOSSARY_TO_SIMPLIFIED);
}

} // namespace morvane
