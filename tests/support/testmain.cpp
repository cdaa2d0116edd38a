// The main of every test program: isolate the environment, make the QApplication, then run either
// a child mode or the tests.

#include "testenv.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testenv::Isolate();
    QApplication app(argc, argv);
    int result = 0;
    if (!testenv::DispatchChild(argc, argv, result)) {
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    testenv::Cleanup();
    return result;
}
