#!/usr/bin/env python3
"""Tests of scripts/lock-waits on a fixture with every kind of unbounded lock wait it
refuses beside bounded ones, and on the repository itself."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(HERE), 'lock-waits')
FIXTURE = os.path.join(HERE, 'lock-waits-fixture')


def run(*args):
    done = subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout + done.stderr


def refused_lines(path):
    """The lines of a fixture file marked as refused."""
    with open(os.path.join(FIXTURE, path), encoding='utf-8') as f:
        return [n for n, line in enumerate(f, 1) if '// refused' in line]


class LockWaitsTest(unittest.TestCase):
    def test_every_unbounded_wait_of_the_fixture_is_named_and_nothing_else(self):
        code, out = run('--root', FIXTURE)
        self.assertEqual(code, 1, out)
        named = sorted(int(line.split(':')[1]) for line in out.splitlines() if line.startswith('kept/ListLock.cpp:'))
        self.assertEqual(named, refused_lines('kept/ListLock.cpp'), out)
        self.assertNotIn('HolderTest.cpp', out)
        self.assertIn('without a bound', out)

    def test_a_shared_mutex_and_qt_locks_that_wait_for_ever_are_refused(self):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        for name, text in [('Shared.cpp', 'int a = PTHREAD_PROCESS_SHARED;\n'),
                           ('Qt.cpp', 'QLockFile file("x");\n'),
                           ('Semaphore.cpp', 'QSystemSemaphore s("x");\n'),
                           ('Fine.cpp', 'bool b = lock.tryLock(10);\n')]:
            with open(os.path.join(root, name), 'w') as f:
                f.write(text)
        code, out = run('--root', root)
        self.assertEqual(code, 1, out)
        for name in ('Shared.cpp:1:', 'Qt.cpp:1:', 'Semaphore.cpp:1:'):
            self.assertIn(name, out)
        self.assertNotIn('Fine.cpp', out)

    def test_the_repository_waits_on_no_lock_without_a_bound(self):
        code, out = run()
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()
