// SPDX-License-Identifier: Apache-2.0
// One load at a time, started and followed from the window's thread; the worker alone touches
// g_glossary until its future reports the end.
#include "views/glossary_load.h"

#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "engine/codepage/codepage.h"
#include "engine/glossary/glossary.h"
#include "engine/glossary/glossary_location.h"
#include "views/file_io.h"

namespace morvane {

namespace {

GlossaryLoad& Current() {
    static GlossaryLoad load;
    return load;
}

// Its own thread: a conversion waiting for the glossary on the shared pool's only thread must
// not keep the load from starting.
QThreadPool& LoadThread() {
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}

std::shared_ptr<CGlossaryFile> Load(const CPaneLayout& layout) {
    auto file = std::make_shared<CGlossaryFile>();
    file->path = QString::fromStdString(GlossaryReadPath());
    g_glossary.Clear();
    const QFileInfo info(file->path);
    file->exists = info.exists();
    if (!file->exists)
        return file;
    // A device or FIFO in its place could feed the editor without end.
    if (!info.isFile()) {
        file->error = QStringLiteral("not a regular file");
        return file;
    }
    try {
        if (!ReadFileBytes(file->path, file->bytes, file->error))
            return file;
        // The editor shows the very bytes the conversions use.
        g_glossary.LoadText(file->bytes);
        for (std::uint32_t direction : {GLOSSARY_TO_SIMPLIFIED, GLOSSARY_TO_TRADITIONAL})
            g_glossary.PreparedIndex(direction);
    } catch (const std::bad_alloc&) {
        // Better no glossary and a message than a window that vanishes.
        g_glossary.Clear();
        file->bytes = Bytes();
        file->error = QString::fromLocal8Bit(std::strerror(ENOMEM));
        return file;
    }
    file->lines =
        static_cast<qsizetype>(std::count(file->bytes.begin(), file->bytes.end(), '\n')) + 1;
    file->tooManyLines = file->lines > kGlossaryEditorLines;
    try {
        if (!file->tooManyLines)
            MakePaneContent(file->bytes, kCodePageGbk, layout, file->text);
    } catch (const std::bad_alloc&) {
        // The glossary is whole; only the editor cannot hold it.
        file->text = CPaneText();
        file->tooManyLines = true;
    }
    if (file->tooManyLines)
        file->bytes = Bytes();
    return file;
}

} // namespace

GlossaryLoad StartGlossaryLoad(const CPaneLayout& layout) {
    FinishGlossaryLoad();
    Current() = QtConcurrent::run(&LoadThread(), [layout] { return Load(layout); });
    return Current();
}

GlossaryLoad CurrentGlossaryLoad() {
    return Current();
}

void FinishGlossaryLoad() {
    Current().waitForFinished();
}

bool AwaitGlossaryLoad(const GlossaryLoad& load, const std::function<bool(double)>& progress) {
    while (!load.isFinished()) {
        if (progress && !progress(0.0))
            return false;
        QThread::msleep(10);
    }
    // Its lock, not the flag read above, makes the worker's writes seen here.
    GlossaryLoad(load).waitForFinished();
    return true;
}

} // namespace morvane
