#!/usr/bin/env python3
"""Tests of scripts/nested-loops on a fixture with loops outside the guard and loops
through it, and on the repository itself."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(HERE), 'nested-loops')
FIXTURE = os.path.join(HERE, 'nested-loops-fixture')
FIXTURE_TABLE = os.path.join(FIXTURE, 'nested-loops.txt')


def run(*args):
    done = subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout + done.stderr


def line_of(path, text, after=0):
    with open(os.path.join(FIXTURE, path), encoding='utf-8') as f:
        return next(n for n, line in enumerate(f, 1) if n > after and text in line)


def reported(out):
    """The FILE:LINE of each loop the check named."""
    return sorted(m.group(1) for m in re.finditer(r'^(\S+:\d+): .* outside the guard', out, re.M))


class NestedLoopsTest(unittest.TestCase):
    def test_the_fixture_is_refused_at_each_loop_outside_the_guard_and_no_other(self):
        code, out = run('--root', FIXTURE, '--table', FIXTURE_TABLE)
        self.assertEqual(code, 1, out)
        expected = [
            # A raw loop with its window on the stack (the start's look of the writing
            # board had one), a stack dialog's exec() and a menu's.
            f'bad/StartLook.cpp:{line_of("bad/StartLook.cpp", "loop.exec();")}',
            f'bad/StartLook.cpp:{line_of("bad/StartLook.cpp", "return dialog.exec();")}',
            f'bad/StartLook.cpp:{line_of("bad/StartLook.cpp", "menu->exec(at);")}',
            # A guard in another function, one declared after the pump, and one outside
            # the lambda that pumps later.
            f'bad/Pumps.cpp:{line_of("bad/Pumps.cpp", "processEvents();")}',
            f'bad/Pumps.cpp:{line_of("bad/Pumps.cpp", "sendPostedEvents();")}',
            f'bad/Pumps.cpp:{line_of("bad/Pumps.cpp", "keep([] { QCoreApplication::processEvents")}',
        ]
        self.assertEqual(reported(out), sorted(expected), out)
        self.assertIn('exec() runs a nested event loop outside the guard', out)
        self.assertIn('processEvents runs the event loop outside the guard', out)
        self.assertIn('sendPostedEvents delivers posted events outside the guard', out)
        self.assertIn('6 nested event loop(s) outside the guard', out)

    def test_a_guarded_loop_passes_and_the_same_loop_without_its_guard_fails(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, 'good'))
            shutil.copy(os.path.join(FIXTURE, 'good', 'Guarded.cpp'), os.path.join(root, 'good'))
            table = os.path.join(root, 'table.txt')
            with open(table, 'w', encoding='utf-8') as f:
                f.write('# none\n')
            code, out = run('--root', root, '--table', table)
            self.assertEqual(code, 0, out)
            self.assertIn('every nested event loop runs through the guard', out)
            path = os.path.join(root, 'good', 'Guarded.cpp')
            with open(path, encoding='utf-8') as f:
                text = f.read()
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text.replace('    const platform::NestedWaitScope waiting;\n    QEventLoop loop;',
                                     '    QEventLoop loop;', 1))
            code, out = run('--root', root, '--table', table)
            self.assertEqual(code, 1, out)
            self.assertEqual(len(reported(out)), 1, out)
            self.assertIn('good/Guarded.cpp:', out)

    def test_a_table_naming_what_is_not_there_fails(self):
        with tempfile.NamedTemporaryFile('w', suffix='.txt', delete=False) as f:
            f.write('skip: no-such-folder\n')
        self.addCleanup(os.unlink, f.name)
        code, out = run('--root', FIXTURE, '--table', f.name)
        self.assertEqual(code, 1, out)
        self.assertIn('names no-such-folder, which is not there', out)

    def test_the_repository_runs_every_nested_loop_through_the_guard(self):
        code, out = run()
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()
