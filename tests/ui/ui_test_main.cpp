// Widgets need a QApplication for the whole run, so the UI tests bring their own main.
#include "store/language.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Test discovery runs the binary outside ctest's environment; never try a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Only the language files a test writes count, whatever lies beside this binary.
    mirelo::store::setShippedLanguageDir({});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
