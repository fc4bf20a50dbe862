// SPDX-License-Identifier: Apache-2.0
// One value of the settings file read the way QSettings writes its INI format: a key of the
// [General] group, its value either "@ByteArray(...)" with C-like escapes or a typed integer.
#include "settings/shipped_glossary_setting.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "engine/platform/config_dir.h"

namespace morvane {

namespace {

// More than any settings file of ours; a bigger one is not ours, and counts as damaged.
constexpr off_t kLargestSettingsFile = 1 << 20;

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of the text between "@ByteArray(" and ")": QSettings' escapes undone.
std::optional<std::string> Unescaped(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i++];
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (i >= text.size())
            return std::nullopt;
        const char e = text[i++];
        if (e == 'x') {
            unsigned value = 0;
            std::size_t digits = 0;
            for (; i < text.size() && HexDigit(text[i]) >= 0 && digits < 4; ++i, ++digits)
                value = value * 16 + static_cast<unsigned>(HexDigit(text[i]));
            if (digits == 0 || value > 0xFF)
                return std::nullopt;
            bytes += static_cast<char>(value);
        } else if (e >= '0' && e <= '7') {
            unsigned value = static_cast<unsigned>(e - '0');
            for (int more = 0; more < 2 && i < text.size() && text[i] >= '0' && text[i] <= '7';
                 ++more)
                value = value * 8 + static_cast<unsigned>(text[i++] - '0');
            if (value > 0xFF)
                return std::nullopt;
            bytes += static_cast<char>(value);
        } else {
            constexpr std::string_view kFrom = "abfnrtv", kTo = "\a\b\f\n\r\t\v";
            const std::size_t at = kFrom.find(e);
            bytes += at == std::string_view::npos ? e : kTo[at];
        }
    }
    return bytes;
}

// The 4-byte little-endian integer a value stands for, as the Qt store reads it.
std::optional<std::int64_t> IntegerValue(std::string_view value) {
    value = Trimmed(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    constexpr std::string_view kByteArray = "@ByteArray(";
    if (value.starts_with(kByteArray) && value.ends_with(')')) {
        const std::optional<std::string> bytes =
            Unescaped(value.substr(kByteArray.size(), value.size() - kByteArray.size() - 1));
        if (!bytes || bytes->size() != 4)
            return std::nullopt;
        std::uint32_t raw = 0;
        for (int i = 3; i >= 0; --i)
            raw = raw << 8 | static_cast<unsigned char>((*bytes)[static_cast<std::size_t>(i)]);
        return static_cast<std::int32_t>(raw);
    }
    // A number typed by hand, decimal or 0x-prefixed hexadecimal.
    const std::string typed(Trimmed(value));
    if (typed.empty() || typed.size() > 20)
        return std::nullopt;
    const bool hex = typed.size() > 2 && typed[0] == '0' && (typed[1] == 'x' || typed[1] == 'X');
    char* end = nullptr;
    const long long number = std::strtoll(typed.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    if (end == nullptr || *end != '\0')
        return std::nullopt;
    return number;
}

} // namespace

bool ReadSettingInt32WithoutQt(const char* name, std::int32_t& result) {
    const std::string path = ConfigDir() + "/Morvane.conf";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > kLargestSettingsFile)
        return false;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream read;
    read << file.rdbuf();
    const std::string text = read.str();

    // Keys outside any group, as QSettings reads them: before the first [group] or in [General].
    bool general = true;
    std::optional<std::int64_t> value;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = Trimmed(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.starts_with('[')) {
            general = line == "[General]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!general || equals == std::string_view::npos || Trimmed(line.substr(0, equals)) != name)
            continue;
        value = IntegerValue(line.substr(equals + 1)); // the last of repeated keys counts
    }
    if (!value || *value < INT32_MIN || *value > static_cast<std::int64_t>(UINT32_MAX))
        return false;
    result = static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
    return true;
}

bool ReadShippedGlossarySwitch() {
    std::int32_t value = 1;
    return !ReadSettingInt32WithoutQt(kShippedGlossarySetting, value) || value != 0;
}

} // namespace morvane
