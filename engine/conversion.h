// SPDX-License-Identifier: Apache-2.0
// A conversion described once and run in pieces: by batch mode a file block by block, by the
// window a whole text in chunks with progress and a way to stop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/bytes.h"
#include "engine/streaming/stage.h"

namespace morvane {

class CGlossary;
class LossReport;

// Which chain a conversion runs.
enum class ConversionKind {
    CodePage,                // fromCodePage to toCodePage
    GbToBig5,                // GBK Simplified to BIG5 Traditional
    Big5ToGb,                // BIG5 Traditional to GBK Simplified
    SimplifiedToTraditional, // inside GBK
    TraditionalToSimplified, // inside GBK
};

struct Conversion {
    ConversionKind kind = ConversionKind::CodePage;
    int fromCodePage = 0;
    int toCodePage = 0;
    // The glossary to apply, or nullptr for none.
    const CGlossary* glossary = nullptr;
    // Towards Simplified: the glossary before the mapping (batch mode) or after it (the views).
    bool glossaryFirst = true;
    // Decode a text starting with the UTF-16LE mark first, as DecodeLoadedText does for files.
    bool decodeUtf16Mark = false;
};

// The conversion as one streaming step, or nullptr when a code page is unknown.
std::unique_ptr<Stage> MakeConversion(const Conversion& conversion);

// Builds the tables that MakeConversion(conversion) will use, all but its glossary's index, and
// keeps them for it: another thread can build them while the glossary loads.
void PrepareTables(Conversion conversion);

// Builds the index of the glossary's keys that MakeConversion(conversion) will use, if any:
// it can be built while another thread runs PrepareTables.
void PrepareGlossaryIndex(const Conversion& conversion);

// Converts text in place, a chunk at a time, calling progress with the share done (0 to 1)
// after each chunk; progress returning false stops the work. Returns false, text untouched,
// when stopped or when a code page is unknown. The glossary must not change meanwhile.
// With losses, counts what was replaced there, with lines and columns in the text given.
bool ConvertWithProgress(Bytes& text, const Conversion& conversion,
                         const std::function<bool(double)>& progress, LossReport* losses = nullptr);

// Gives the source again from offset at: block is what it read, empty at the end; false when
// it cannot be read.
using SourceReader = std::function<bool(std::uint64_t at, std::string& block)>;

// Gives a conversion's kept losses their lines and columns in its source, and their offsets there
// where a UTF-16 source was decoded first, from the source read again. False when it could not
// be read: the losses keep what they had.
bool PlaceLosses(LossReport& losses, const Conversion& conversion, const SourceReader& read);

// The iconv name of the encoding a conversion reads text in (the one line and column count
// characters of), for a text that starts as given.
const char* SourceEncoding(const Conversion& conversion, std::string_view start = {});

} // namespace morvane
