// SPDX-License-Identifier: Apache-2.0
// Holding Qt's start-up messages, and replacing its abort without a display by one line.
#include "frame/platform_start.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "lang/string_ids.h"

namespace morvane {
namespace {

// A message with its context copied, since Qt's context points into strings of its own.
struct HeldMessage {
    QtMsgType type;
    std::string file;
    int line;
    std::string function;
    std::string category;
    QString text;
};

std::mutex g_heldLock;
std::vector<HeldMessage> g_held;
QtMessageHandler g_previous = nullptr;

// The variables that chose the display, as "NAME=value" separated by blanks.
std::string DisplayVariables() {
    std::string chosen;
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0')
            continue;
        if (!chosen.empty())
            chosen += ' ';
        chosen += std::string(name) + '=' + value;
    }
    return chosen;
}

void HoldOrGiveUp(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        const std::string chosen = DisplayVariables();
        const std::string line = chosen.empty()
                                     ? FormatLangString(IDS_NO_DISPLAY)
                                     : FormatLangString(IDS_DISPLAY_UNREACHABLE, {chosen});
        std::fprintf(stderr, "morvane: %s\n", line.c_str());
        // Qt is half built and would abort on return: leave at once, without its destructors.
        std::_Exit(EXIT_FAILURE);
    }
    const std::lock_guard lock(g_heldLock);
    g_held.push_back({type, context.file ? context.file : "", context.line,
                      context.function ? context.function : "",
                      context.category ? context.category : "", text});
}

} // namespace

PlatformStartGuard::PlatformStartGuard() {
    g_previous = qInstallMessageHandler(HoldOrGiveUp);
}

PlatformStartGuard::~PlatformStartGuard() {
    Started();
}

void PlatformStartGuard::Started() {
    if (started_)
        return;
    started_ = true;
    qInstallMessageHandler(g_previous);
    std::vector<HeldMessage> held;
    {
        const std::lock_guard lock(g_heldLock);
        held.swap(g_held);
    }
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(message.file.c_str(), message.line,
                                         message.function.c_str(), message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
}

} // namespace morvane
