#pragma once
// The window tests share one program: each test file ends with
// QUORVEL_TEST_MAIN(Classe) where a Qt Test would end with QTEST_MAIN(Classe),
// and the program runs the class of the file named by its first argument
// ("tst_aide" for tst_aide.cpp) through QTest::qExec, the rest being Qt
// Test's own arguments. CTest still starts one process per file, so no class
// sees another's state, and the build links one program instead of one per
// file.
//
// A file that needs a process of its own (its own main(), or anything done
// before QApplication exists) keeps QTEST_MAIN or main() and is built alone.

#include <QTest>

namespace TestsFenetre {

// Runs one class under Qt Test, the application made.
using Execution = int (*)(int argc, char *argv[]);

// Makes the class of that source file runnable by the file's base name.
struct Inscription
{
    Inscription(const char *fichierSource, Execution execution);
};

} // namespace TestsFenetre

#define QUORVEL_TEST_MAIN(TestObject)                                                            \
    static const TestsFenetre::Inscription inscription##TestObject(                              \
        __FILE__, [](int argc, char *argv[]) {                                                   \
            TestObject tc;                                                                       \
            return QTest::qExec(&tc, argc, argv);                                                \
        });
