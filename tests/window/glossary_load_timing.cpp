// SPDX-License-Identifier: Apache-2.0
// How the window fares while a big glossary loads: how long the frame takes to appear, the
// longest the event loop went without turning, when the editor shows the glossary, and the
// peak memory. A measurement, so not in ctest.
//   window_glossary_load_timing CONFIG_HOME   (the glossary is CONFIG_HOME/Morvane/GB-BIG5.txt)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

#include "frame/main_frame.h"
#include "lang/string_ids.h"
#include "views/glossary_view.h"
#include "views/text_pane.h"
#include "views/ui_text.h"

using namespace morvane;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CONFIG_HOME\n", argv[0]);
        return 2;
    }
    qputenv("XDG_CONFIG_HOME", argv[1]);
    QApplication app(argc, argv);
    QElapsedTimer clock;
    clock.start();
    CMainFrame frame;
    frame.show();
    const qint64 shown = clock.elapsed();
    auto* glossary = static_cast<CGlossaryView*>(frame.View(4));

    qint64 last = clock.elapsed();
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
        // Loaded: editable, or read-only with the note of a file too long to edit.
        if (glossary->Editor()->placeholderText() != LangText(IDS_PROGRESS_LOADING))
            app.quit();
    });
    tick.start();
    QApplication::exec();
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("frame shown after %lld ms; editor ready after %lld ms, %lld characters\n",
                static_cast<long long>(shown), static_cast<long long>(clock.elapsed()),
                static_cast<long long>(glossary->Editor()->document()->characterCount()));
    std::printf("event loop: %d ticks, longest gap %lld ms; peak memory %ld MiB\n", ticks,
                static_cast<long long>(longestGap), usage.ru_maxrss / 1024);
    return 0;
}
