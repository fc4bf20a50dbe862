// SPDX-License-Identifier: Apache-2.0
// Takes the README's screenshots from the real main window: each view with sample text, and
// the About box. Run under a display (Xvfb):
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/window/morvane_screenshots docs/screenshots
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

#include "frame/main_frame.h"
#include "frame/toolbar_images.h"
#include "lang/lang.h"
#include "tests/test_text.h"
#include "views/about_dlg.h"
#include "views/code_translate_view.h"
#include "views/glossary_view.h"
#include "views/text_pane.h"
#include "window_fixture.h"

using namespace morvane;
using namespace morvane::test;

namespace {

// Builds the main window inside a sandboxed config folder with a small glossary, fills three
// converting views with sample text and converts it, then saves a PNG grab of each of the five
// views, of the About box, and of one view again with the language set to kLangTraditional. Fill
// must run after the frame is shown and before any grab, since each grab shows whatever the views
// hold at that moment. Save drains pending events first, so queued repaints and layout reach the
// image. A failed save does not stop the run; it only makes the exit code 1.
void Fill(CMainFrame& frame) {
    static_cast<CGlossaryView*>(frame.View(4))->FinishLoad();
    auto* translate = static_cast<CCodeTranslateView*>(frame.View(2));
    translate->ComboLeft()->setCurrentIndex(2);  // GBK
    translate->ComboRight()->setCurrentIndex(1); // Shift-JIS
    translate->Pane(CTwoPaneView::kLeft)
        ->setBytes(Gbk("漢字は日本語と中文で共通です。\r\nカタカナもひらがなも。"));
    translate->OnConvertRight();

    auto* gbBig5 = static_cast<CTwoPaneView*>(frame.View(3));
    gbBig5->Pane(CTwoPaneView::kLeft)->setBytes(Gbk("这个软件把简体中文转换为繁体中文。"));
    gbBig5->OnConvertRight();

    auto* gbk = static_cast<CTwoPaneView*>(frame.View(5));
    gbk->Pane(CTwoPaneView::kLeft)->setBytes(Gbk("程序员在开发软件。"));
    gbk->OnConvertRight();
}

// Returns false when the PNG cannot be written, for example when the output folder is missing or
// read-only; the caller keeps going and only folds the result into its exit status.
bool Save(QWidget* widget, const QString& file) {
    QApplication::processEvents();
    return widget->grab().save(file);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(AppIcon());
    // The output folder is the first argument, or the current folder when none is given; mkpath
    // also creates missing parents, and its failure is not checked, so it only shows up as failed
    // saves.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    // A private config folder with a small glossary, so the user's own is never touched.
    CConfigSandbox sandbox;
    sandbox.WriteGlossary({QStringLiteral("[software]"), QStringLiteral("软件<>軟體"),
                           QStringLiteral("程序<>程式"), QStringLiteral("[more]"),
                           QStringLiteral("信息<>資訊"), QStringLiteral("网络<>網路")});
    // Set before the frame is built, so the window starts out in English.
    g_nLanguage = kLangEnglish;

    QElapsedTimer clock;
    clock.start();
    CMainFrame frame;
    std::printf("main window built in %lld ms\n", static_cast<long long>(clock.elapsed()));
    frame.resize(760, 460);
    frame.show();
    Fill(frame);

    bool ok = true;
    const char* const names[5] = {"view1_explain", "view2_code_translate", "view3_gb_big5",
                                  "view4_glossary", "view5_gbk"};
    for (int n = 1; n <= 5; ++n) {
        frame.SwitchView(n);
        // SwitchView counts views from 1, so the name index is n - 1; the Save call comes before
        // && ok, so every view is still grabbed after an earlier failure.
        ok = Save(&frame, out + QStringLiteral("/%1.png").arg(QLatin1String(names[n - 1]))) && ok;
    }

    CAboutDlg about(&frame);
    about.show();
    ok = Save(&about, out + QStringLiteral("/about.png")) && ok;
    about.close();

    // The language is switched back to English after this last grab, so the frame ends in the
    // state it was built in.
    frame.SetLanguage(kLangTraditional);
    frame.SwitchView(3);
    ok = Save(&frame, out + QStringLiteral("/view3_gb_big5_traditional.png")) && ok;
    frame.SetLanguage(kLangEnglish);
    return ok ? 0 : 1;
}
