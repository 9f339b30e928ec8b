#pragma once
// One QApplication for all tests of a program.

#include <QApplication>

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

}  // namespace tavisto::test
