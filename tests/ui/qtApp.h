#pragma once
// One QApplication for all tests of a program.

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tavisto::test {

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        new QApplication(argc, argv);
    }
}

// Runs action on the modal dialog once it is up.
inline void whenShown(std::function<void(QWidget*)> action)
{
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        action(modal);
    });
}

// Lets events run until done holds, for another process's answer; false
// when it does not within the bound (a hung peer, never a timing claim).
inline bool settle(const std::function<bool()>& done, int boundMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < boundMs) {
        QTest::qWait(10);
    }
    return done();
}

}  // namespace tavisto::test
