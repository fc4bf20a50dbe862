// SPDX-License-Identifier: Apache-2.0
// The window's glossary loads on a worker thread: a glossary of a million pairs, or a file of
// blank lines, takes seconds to read and index, and the window must keep answering meanwhile.
// While a load runs, g_glossary belongs to it; conversions wait for it on their own worker
// thread, so none uses a glossary half built.
#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>

#include "engine/bytes.h"
#include "views/pane_document.h"
#include "views/text_pane.h"

namespace morvane {

// What a load found in the glossary file, for the glossary view's editor.
struct CGlossaryFile {
    QString path;        // the user's own file, GlossaryPath()
    bool exists = false; // there was a file; when not, the glossary is empty and that is no error
    QString error;       // why it could not be read, or empty
    // More lines than the editor holds (kGlossaryEditorLines, or than memory allows): the
    // conversions use the file, the editor does not show it.
    qsizetype lines = 0;
    bool tooManyLines = false;
    Bytes bytes;      // its bytes as read
    int codePage = 0; // theirs: GBK, or UTF-8 when IsUtf8Glossary says so
    CPaneText text;   // the editor's text and document, made from the bytes
};
using GlossaryLoad = QFuture<std::shared_ptr<CGlossaryFile>>;

// The most lines the glossary editor shows. Each line of an edit costs about half a kilobyte
// whatever it holds, so a file of ten million blank lines would take gigabytes; twice the
// biggest glossaries people keep is allowed.
constexpr qsizetype kGlossaryEditorLines = 2'000'000;

// Empties g_glossary and loads it afresh on a worker thread, the user's pairs over the shipped
// ones (unless ReadShippedGlossarySwitch says no), indexed for both directions, making the
// editor's text of the user's own file as layout says. A load still running is
// waited for first. Call on the window's thread.
GlossaryLoad StartGlossaryLoad(const CPaneLayout& layout);
// The last load started (finished, or an empty future, when none runs); the window's thread.
GlossaryLoad CurrentGlossaryLoad();
// Blocks until the last load has ended; the window's thread.
void FinishGlossaryLoad();
// On a worker thread: waits for load, asking progress (told 0) whether to go on meanwhile;
// false when it says stop. Once it returns true, g_glossary is whole and may be read.
bool AwaitGlossaryLoad(const GlossaryLoad& load, const std::function<bool(double)>& progress);

} // namespace morvane
