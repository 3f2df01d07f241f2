#pragma once

#include "SPUApplication.h"
#include "SPUUpdateChecker.h"

#include <QMessageBox>
#include <QtTest>

// Like QTEST_MAIN, but the application object is the program's own, with the
// program's identity set first, so that the data folder and the settings are
// the ones the program uses (below the test's private HOME and XDG folders).
#define KORVAN_TEST_MAIN(TestObject)                                                                                   \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        SPUApplication::setIdentity();                                                                                 \
        SPUApplication app(argc, argv);                                                                                \
        if (SPUUpdateChecker::instance())                                                                              \
            SPUUpdateChecker::instance()->setAutomaticChecks(false);                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
