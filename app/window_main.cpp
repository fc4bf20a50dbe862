// SPDX-License-Identifier: Apache-2.0
// The window program: started by `morvane` without arguments (see window_launch.h).
#include <QCoreApplication>

#include "frame/window_mode.h"
#include "lang/lang.h"

int main(int argc, char** argv) {
    morvane::g_nLanguage = morvane::GetDefaultLanguage();
    // The desktop knows the program as morvane, whichever file runs the window.
    QCoreApplication::setApplicationName("morvane");
    return morvane::RunWindowMode(argc, argv);
}
