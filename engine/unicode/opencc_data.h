// SPDX-License-Identifier: Apache-2.0
// OpenCC's dictionaries and configurations as the generator writes them
// (engine/unicode/data/opencc_tables.inc): each dictionary's text with what a conversion must
// know before reading it, each configuration's chain.
#pragma once

#include <cstddef>

namespace morvane::opencc_data {

struct UnicodeDictionaryText {
    const char* name;
    const char* text; // "key<TAB>value<LF>" lines
    std::size_t size;
    std::size_t maxKeyBytes;
    bool hasLongKeys; // a key of two characters or more
    bool asciiFirst;  // a key that starts with ASCII
};

struct UnicodeConfigurationText {
    const char* name;
    const char* chain; // "segmentation;step;step...", a step's dictionaries joined by ','
};

#include "engine/unicode/data/opencc_tables.inc"

} // namespace morvane::opencc_data
