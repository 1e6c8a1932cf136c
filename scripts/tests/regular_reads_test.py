#!/usr/bin/env python3
"""Tests of scripts/regular-reads: a table of opens for reading that would wait at a FIFO
planted at the name, each the check must refuse, read as the compiler reads them; the
table of files; and the repository itself."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_cases import case_files, marked, named, run, write_tree  # noqa: E402

HEADER = '''#include <fcntl.h>
#include <stdio.h>

#include <QFile>
#include <fstream>
#include <string>

'''

CASES = [
    ('PlainOpen', 'int Read(const char* p) { return ::open(p, O_RDONLY | O_CLOEXEC); }  // refused\n'),
    ('FlagsInAVariable', 'int Read(const char* p)\n{\n    const int flags = O_RDONLY;\n'
                         '    return ::open(p, flags);  // refused\n}\n'),
    ('OpenAt', 'int Read(int d, const char* p) { return ::openat(d, p, O_RDONLY); }  // refused\n'),
    ('Fopen', 'FILE* Read(const char* p) { return fopen(p, "rb"); }  // refused\n'),
    ('Stream', 'bool Read(const std::string& p)\n{\n    std::ifstream in(p);  // refused\n    return in.good();\n}\n'),
    ('StreamOpened', 'bool Read(const std::string& p)\n{\n    std::ifstream in;\n'
                     '    in.open(p);  // refused\n    return in.good();\n}\n'),
    ('QtFile', 'bool Read(const QString& p)\n{\n    QFile f(p);\n'
               '    return f.open(QIODevice::ReadOnly);  // refused\n}\n'),
    # What passes: without waiting, a folder, writing, reading and writing, a word only.
    ('Fine', '// ::open(p, O_RDONLY) in a comment\n'
             'int Read(const char* p, const QString& q)\n{\n'
             '    const char* text = "open(p, O_RDONLY)";\n'
             '    int a = ::open(p, O_RDONLY | O_NONBLOCK | O_CLOEXEC);\n'
             '    int b = ::open(p, O_RDONLY | O_DIRECTORY);\n'
             '    int c = ::open(p, O_RDWR);\n'
             '    FILE* w = fopen(p, "wb");\n'
             '    QFile f(q);\n    f.open(QIODevice::WriteOnly);\n'
             '    (void)text; (void)w;\n    return a + b + c;\n}\n'),
]


class RegularReadsTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='regular-reads-')
        self.addCleanup(shutil.rmtree, self.root, True)

    def test_each_open_that_would_wait_at_a_fifo_is_named_and_nothing_else(self):
        files = case_files(CASES, HEADER)
        files['cases/tests/ReadTest.cpp'] = HEADER + 'int t(const char* p) { return ::open(p, O_RDONLY); }\n'
        files['platform/Proc.cpp'] = HEADER + 'int r() { return ::open("/proc/locks", O_RDONLY); }\n'
        files['scripts/regular-reads.txt'] = \
            '# why\nplatform/Proc.cpp | ::open("/proc/locks", O_RDONLY) | a file of /proc\n'
        write_tree(self.root, files)
        code, out = run('regular-reads', '--root', self.root)
        self.assertEqual(code, 1, out)
        self.assertEqual(named(out), marked(files), out)
        self.assertIn('platform::OpenRegularFile', out)

    def test_a_table_line_that_matches_nothing_is_an_error(self):
        write_tree(self.root, {'app/Fine.cpp': 'int x;\n',
                               'scripts/regular-reads.txt': 'app/Gone.cpp | open(p) | once\n'})
        code, out = run('regular-reads', '--root', self.root)
        self.assertEqual(code, 1, out)
        self.assertIn('regular-reads.txt:1: names no call of app/Gone.cpp', out)

    def test_the_repository_reads_no_file_that_could_hold_it(self):
        code, out = run('regular-reads')
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()
