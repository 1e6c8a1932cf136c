#!/usr/bin/env python3
"""Tests of scripts/nested-loops: a table of loops each run in a way the check must
refuse, or pass, read as the compiler reads them; the table of the guard's files; and the
repository itself (no false alarm)."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_cases import case_files, marked, named, run, write_tree  # noqa: E402

HEADER = '''#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QTest>
#include <functional>

#include "platform/ui/ModalService.h"

'''

# Each case: a name and its code; the lines marked "refused" run a loop outside the guard.
CASES = [
    ('StackDialog', 'int Ask(QWidget* owner)\n{\n    QDialog dialog(owner);\n    return dialog.exec();  // refused\n}\n'),
    ('MessageBoxStatic', 'void Warn(QWidget* owner)\n{\n    QMessageBox::warning(owner, "a", "b");  // refused\n}\n'),
    ('MessageBoxObject', 'int Ask()\n{\n    auto* box = new QMessageBox;\n    return box->exec();  // refused\n}\n'),
    ('InputDialog', 'QString Name(QWidget* owner)\n{\n    return QInputDialog::getText(owner, "a", "b");  // refused\n}\n'),
    ('FileDialog', 'QString Pick(QWidget* owner)\n{\n    return QFileDialog::getOpenFileName(owner);  // refused\n}\n'),
    ('ProgressDialog', 'void Step(QProgressDialog* progress)\n{\n    progress->setValue(3);  // refused\n}\n'),
    ('RawLoop', 'void Wait()\n{\n    QEventLoop loop;\n    loop.exec();  // refused\n}\n'),
    ('Menu', 'void Show(QMenu* menu, const QPoint& at)\n{\n    menu->exec(at);  // refused\n}\n'),
    ('Pumps', 'void Pump()\n{\n    QCoreApplication::processEvents();  // refused\n'
              '    QApplication::sendPostedEvents();  // refused\n    QTest::qWait(10);  // refused\n}\n'),
    ('MemberPointer', 'int Run(QDialog* dialog)\n{\n    int (QDialog::*run)() = &QDialog::exec;  // refused\n'
                      '    return (dialog->*run)();\n}\n'),
    ('Invoke', 'int Run(QDialog* dialog)\n{\n    return std::invoke(&QDialog::exec, dialog);  // refused\n}\n'),
    ('InvokeMethod', 'void Run(QDialog* dialog)\n{\n    QMetaObject::invokeMethod(dialog, "exec");  // refused\n}\n'),
    ('Derived', 'class Mine : public QDialog {\n};\n\nint Run(Mine* mine)\n{\n    return mine->exec();  // refused\n}\n'),
    ('GuardClosedBefore', 'void Wait(QEventLoop& loop)\n{\n    {\n        const platform::NestedWaitScope waiting;\n'
                          '    }\n    loop.exec();  // refused\n}\n'),
    ('GuardTemporary', 'void Wait(QEventLoop& loop)\n{\n    platform::NestedWaitScope{};\n'
                       '    loop.exec();  // refused\n}\n'),
    ('GuardInOneBranch', 'void Wait(QEventLoop& loop, bool shown)\n{\n    if (shown) {\n'
                         '        const platform::NestedWaitScope waiting;\n        loop.exec();\n    }\n'
                         '    loop.exec();  // refused\n}\n'),
    ('GuardTooLate', 'void Wait(QEventLoop& loop)\n{\n    loop.exec();  // refused\n'
                     '    const platform::NestedWaitScope waiting;\n}\n'),
    ('GuardOutsideTheLambda', 'void Later(std::function<void(std::function<void()>)> keep)\n{\n'
                              '    const platform::NestedWaitScope waiting;\n'
                              '    keep([] { QCoreApplication::processEvents(); });  // refused\n}\n'),
    ('GuardByReference', 'void Wait(QEventLoop& loop, const platform::NestedWaitScope& waiting)\n{\n'
                         '    loop.exec();  // refused\n}\n'),
    # A guarded loop whose window lives on its stack, parented: its owner may delete it
    # inside the loop.
    ('StackWindowOfAGuardedLoop', 'int Wait(QWidget* owner)\n{\n    QDialog dialog(owner);  // refused\n'
                                  '    const platform::NestedWaitScope waiting;\n    while (dialog.isVisible())\n'
                                  '        QCoreApplication::processEvents();\n    return dialog.result();\n}\n'),
    # What passes: a guard that lives over the loop (its window on the heap), the guard's
    # modal, main() and the program's own loop, names that only look like loops.
    ('Guarded', 'int Wait(QWidget* owner)\n{\n    QPointer<QDialog> dialog = new QDialog(owner);\n'
                '    const platform::NestedWaitScope waiting;\n    QEventLoop loop;\n'
                '    for (int i = 0; i < 3 && dialog; ++i) {\n        loop.exec(QEventLoop::ExcludeUserInputEvents);\n'
                '        QCoreApplication::processEvents();\n    }\n    const int result = dialog ? dialog->result() : 0;\n'
                '    delete dialog;\n    return result;\n}\n\n'
                'void Inside(std::function<void(std::function<void()>)> keep)\n{\n'
                '    keep([] {\n        const platform::NestedWaitScope waiting;\n'
                '        QCoreApplication::processEvents();\n    });\n}\n'),
    ('Modal', 'int Ask(QWidget* owner)\n{\n    QDialog dialog(owner);\n    return platform::RunModal(dialog);\n}\n'),
    ('Main', 'int main(int argc, char** argv)\n{\n    QApplication app(argc, argv);\n'
             '    QApplication::processEvents();\n    return QApplication::exec();\n}\n'),
    ('LooksLikeALoop', '// dialog.exec() and QCoreApplication::processEvents() in a comment\n'
                       'struct Query {\n    int exec() { return 0; }\n};\n\n'
                       'int Run(Query& query, QProcess& process)\n{\n    const char* text = "loop.exec()";\n'
                       '    process.waitForFinished(10);\n    return query.exec() + (text ? 1 : 0);\n}\n'),
]


class NestedLoopsTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='nested-loops-')
        self.addCleanup(shutil.rmtree, self.root, True)
        self.table = os.path.join(self.root, 'table.txt')
        with open(self.table, 'w', encoding='utf-8') as f:
            f.write('# none\n')

    def test_each_loop_outside_the_guard_is_named_and_no_other(self):
        files = case_files(CASES, HEADER)
        write_tree(self.root, files)
        code, out = run('nested-loops', '--root', self.root, '--table', self.table)
        self.assertEqual(code, 1, out)
        self.assertEqual(named(out), marked(files), out)
        self.assertIn('QMessageBox::warning runs a modal loop of its own outside the guard', out)
        self.assertIn('on the stack of the nested loop', out)

    def test_the_table_names_the_guards_files_the_programs_loop_and_folders_not_read(self):
        loop = HEADER + 'void Wait(QEventLoop& loop)\n{\n    loop.exec();\n}\n'
        write_tree(self.root, {'guard/Guard.cpp': loop, 'app/Program.cpp': loop, 'hosts/Host.cpp': loop,
                               'app/Other.cpp': loop})
        with open(self.table, 'w', encoding='utf-8') as f:
            f.write('guard: guard/Guard.cpp\nprogram: app/Program.cpp\nskip: hosts\n')
        code, out = run('nested-loops', '--root', self.root, '--table', self.table)
        self.assertEqual(code, 1, out)
        self.assertEqual(named(out), ['app/Other.cpp:' + str(loop.splitlines().index('    loop.exec();') + 1)], out)
        with open(self.table, 'a', encoding='utf-8') as f:
            f.write('skip: no-such-folder\n')
        code, out = run('nested-loops', '--root', self.root, '--table', self.table)
        self.assertEqual(code, 1, out)
        self.assertIn('names no-such-folder, which is not there', out)

    def test_a_file_the_compiler_cannot_read_fails_the_check(self):
        write_tree(self.root, {'app/Broken.cpp': '#include "no/such/header.h"\nvoid f() {}\n'})
        code, out = run('nested-loops', '--root', self.root, '--table', self.table)
        self.assertEqual(code, 1, out)
        self.assertIn('app/Broken.cpp: the compiler could not read it', out)

    def test_the_repository_runs_every_nested_loop_through_the_guard(self):
        code, out = run('nested-loops')
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()
