// SPDX-License-Identifier: Apache-2.0
// Window mode: the application object, Qt's translations, the glossary, the main frame.
#include "frame/window_mode.h"

#include <QApplication>

#include "engine/glossary/glossary.h"
#include "frame/main_frame.h"
#include "frame/platform_start.h"
#include "frame/qt_translation.h"
#include "frame/toolbar_images.h"
#include "frame/window_placement.h"
#include "lang/lang.h"
#include "views/glossary_load.h"
#include "views/morvane_view1.h"

namespace morvane {

int RunWindowMode(int argc, char** argv) {
    PlatformStartGuard platformStart;
    QApplication app(argc, argv);
    platformStart.Started();
    QApplication::setWindowIcon(AppIcon());
    InstallQtTranslation(g_nLanguage);
    // The glossary view loads the glossary on a worker thread as the frame is made: a missing
    // file is an empty glossary, one that exists but cannot be read is reported there.
    CMainFrame frame;
    RestorePlacementAndShow(frame);
    frame.ExplainView()->CaretToStart();
    const int status = QApplication::exec();
    FinishGlossaryLoad();
    g_glossary.Clear();
    return status;
}

} // namespace morvane
