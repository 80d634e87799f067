// The desktop console: one running copy per user, then the main window.
#include "store/app_dir.h"
#include "store/data_module.h"
#include "store/language.h"
#include "ui/app_state.h"
#include "ui/main_window.h"
#include "ui/single_instance.h"

#include <QApplication>

int main(int argc, char** argv) {
    // A second start ends at once and says nothing.
    mirelo::ui::SingleInstance instance(QStringLiteral("Q9_2008-12"));
    if (!instance.tryAcquire())
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirelo"));
    mirelo::ui::setApplicationTitle(mirelo::store::kStartTitle);
    // Chinese texts need a CJK font from the first window on.
    QApplication::setFont(mirelo::ui::uiFont(mirelo::store::TFontSet{}));

    mirelo::store::setAppDir(mirelo::store::resolveAppDir());

    // The data module lives for the whole run, the window on top of it.
    mirelo::store::DataModule tdm;
    mirelo::ui::TFrmMain window(nullptr, &tdm);
    // A refused login ends the program before it starts taking input, writing nothing.
    if (window.endRequested())
        return 0;
    window.show();
    return app.exec();
}
