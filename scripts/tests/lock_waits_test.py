#!/usr/bin/env python3
"""Tests of scripts/lock-waits: a table of lock waits each the check must refuse, or pass,
read as the compiler reads them; the table of files whose lock is tried in a loop; and
the repository itself (no false alarm)."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_cases import case_files, marked, named, run, write_tree  # noqa: E402

HEADER = '''#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QLockFile>
#include <QSharedMemory>
#include <QSystemSemaphore>
#include <chrono>
#include <functional>

#include "platform/FileLockWait.h"

'''

CASES = [
    ('Blocking', 'bool Lock(int fd) { return ::flock(fd, LOCK_EX) == 0; }  // refused\n'),
    ('OverTwoLines', 'bool Lock(int fd)\n{\n    return flock(fd,  // refused\n                 LOCK_SH) == 0;\n}\n'),
    ('EitherWay', 'bool Lock(int fd, bool wait)\n{\n'
                  '    return ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0;  // refused\n}\n'),
    ('ThroughSyscall', 'long Lock(int fd) { return ::syscall(SYS_flock, fd, LOCK_EX); }  // refused\n'),
    ('HandedOn', 'int Lock(int fd) { return std::invoke(::flock, fd, LOCK_EX); }  // refused\n'),
    ('RecordLock', 'bool Lock(int fd)\n{\n    struct flock lock{};\n    lock.l_type = F_WRLCK;\n'
                   '    return ::fcntl(fd, F_SETLKW, &lock) == 0;  // refused\n}\n'),
    ('CommandInAVariable', 'bool Lock(int fd)\n{\n    struct flock lock{};\n    int command = F_SETLKW;\n'
                           '    return ::fcntl(fd, command, &lock) == 0;  // refused\n}\n'),
    ('Range', 'bool Lock(int fd) { return ::lockf(fd, F_LOCK, 0) == 0; }  // refused\n'),
    ('Semaphore', 'void Wait(sem_t* semaphore) { sem_wait(semaphore); }  // refused\n'),
    ('SharedSemaphore', 'void Make(sem_t* semaphore) { sem_init(semaphore, 1, 1); }  // refused\n'
                        'sem_t* Open() { return sem_open("/x", O_CREAT, 0600, 1); }  // refused\n'),
    ('SharedMutex', 'void Make(pthread_mutexattr_t* a)\n{\n'
                    '    pthread_mutexattr_setpshared(a, PTHREAD_PROCESS_SHARED);  // refused\n}\n'),
    ('QtLocks', 'void Take(QLockFile& file, QSystemSemaphore& semaphore, QSharedMemory& memory)\n{\n'
                '    file.lock();  // refused\n    semaphore.acquire();  // refused\n    memory.lock();  // refused\n}\n'),
    ('EndlessRetry', 'void Lock(int fd)\n{\n    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)  // refused\n'
                     '        ::usleep(1000);\n}\n'),
    ('RetryUpToADeadline', 'bool Lock(int fd, int steps)\n{\n    for (int i = 0; i < steps; ++i) {\n'
                           '        struct flock lock{};\n        if (::fcntl(fd, F_SETLK, &lock) == 0)  // refused\n'
                           '            return true;\n        ::usleep(1000);\n    }\n    return false;\n}\n'),
    # What passes: a lock tried once, an unlock, the bounded wait, a command read from a
    # constant, a member of the same name, a private mutex.
    ('Bounded', 'bool Lock(int fd, int op)\n{\n    struct flock lock{};\n    constexpr int kTry = F_SETLK;\n'
                '    ::flock(fd, LOCK_UN);\n    return ::flock(fd, op | LOCK_NB) == 0 || ::fcntl(fd, kTry, &lock) == 0 ||\n'
                '           ::fcntl(fd, F_GETFL) == 0 || ::lockf(fd, F_TLOCK, 0) == 0 ||\n'
                '           platform::FlockWithin(fd, LOCK_EX, std::chrono::seconds(2));\n}\n\n'
                'struct Held {\n    bool flock(int) { return true; }\n};\n\n'
                'bool Other(Held& held, QLockFile& file, pthread_mutexattr_t* a)\n{\n'
                '    pthread_mutexattr_setpshared(a, PTHREAD_PROCESS_PRIVATE);\n'
                '    return held.flock(LOCK_EX) && file.tryLock(100);\n}\n'),
]


class LockWaitsTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='lock-waits-')
        self.addCleanup(shutil.rmtree, self.root, True)
        self.table = os.path.join(self.root, 'table.txt')
        with open(self.table, 'w', encoding='utf-8') as f:
            f.write('# none\n')

    def test_every_unbounded_wait_is_named_and_nothing_else(self):
        files = case_files(CASES, HEADER)
        # A test plays the other process and holds the lock: tests/ is not read.
        files['cases/tests/HolderTest.cpp'] = HEADER + 'bool Hold(int fd) { return ::flock(fd, LOCK_EX) == 0; }\n'
        write_tree(self.root, files)
        code, out = run('lock-waits', '--root', self.root, '--table', self.table)
        self.assertEqual(code, 1, out)
        self.assertEqual(named(out), marked(files), out)
        self.assertIn('flock() without LOCK_NB waits for ever', out)
        self.assertIn('a lock tried again in a loop', out)

    def test_a_retry_loop_the_table_names_passes_and_a_line_that_names_none_fails(self):
        retry = HEADER + 'void Lock(int fd)\n{\n    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)\n        ::usleep(1);\n}\n'
        write_tree(self.root, {'log/Signal.cpp': retry, 'log/Plain.cpp': HEADER + 'int x;\n'})
        with open(self.table, 'w', encoding='utf-8') as f:
            f.write('# why\nlog/Signal.cpp  a signal handler\n')
        code, out = run('lock-waits', '--root', self.root, '--table', self.table)
        self.assertEqual(code, 0, out)
        with open(self.table, 'a', encoding='utf-8') as f:
            f.write('log/Plain.cpp  once\n')
        code, out = run('lock-waits', '--root', self.root, '--table', self.table)
        self.assertEqual(code, 1, out)
        self.assertIn('table.txt:3: log/Plain.cpp tries no lock in a loop any more', out)

    def test_the_repository_waits_on_no_lock_without_a_bound(self):
        code, out = run('lock-waits')
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()
