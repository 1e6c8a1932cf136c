#!/usr/bin/env python3
"""Tests of scripts/private-modes on small source trees of its own: what it refuses (a
folder or file made wider than the person's alone, with no word in the table), what it
lets pass, and a table line that names nothing."""
import os
import shutil
import subprocess
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'private-modes')


class PrivateModesTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='private-modes-')
        self.addCleanup(shutil.rmtree, self.root, True)
        self.table = os.path.join(self.root, 'table.txt')

    def check(self, sources, table=''):
        for name, text in sources.items():
            path = os.path.join(self.root, 'tree', name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as f:
                f.write(text)
        with open(self.table, 'w') as f:
            f.write(table)
        run = subprocess.run(['/usr/bin/python3', CHECK, '--root', os.path.join(self.root, 'tree'), '--table',
                              self.table], capture_output=True, text=True)
        return run.returncode, run.stdout + run.stderr

    def test_wide_modes_are_refused_where_no_table_line_names_them(self):
        cases = [
            ('a folder of 0755', 'void f() { ::mkdir(p, 0755); }', 'gives mode 0755'),
            ('a shared sticky folder', 'void f() { chmod(p,\n 01777); }', 'gives mode 1777'),
            ('a file of 0644', 'void f() { int fd = ::open(p, O_WRONLY | O_CREAT, 0644); }', 'gives mode 0644'),
            ('the umask\'s folders', 'void f() { std::filesystem::create_directories(p, ec); }', 'umask'),
            ('Qt\'s folders', 'void f() { QDir().mkpath(p); }', 'umask'),
            ('a mode it cannot read', 'void f() { ::mkdir(p, mode); }', 'cannot read'),
        ]
        for what, source, said in cases:
            with self.subTest(what):
                shutil.rmtree(os.path.join(self.root, 'tree'), True)
                status, out = self.check({'lib/Make.cpp': source})
                self.assertEqual(status, 1, out)
                self.assertIn('lib/Make.cpp:', out)
                self.assertIn(said, out)

    def test_the_persons_own_modes_and_named_calls_pass(self):
        sources = {
            'lib/Own.cpp': 'void f() { ::mkdir(p, 0700); ::open(p, O_CREAT | O_WRONLY, 0600);\n'
                           '  ::mkdir(p, platform::FolderModeIn(p, 0755));\n'
                           '  ::fchmod(fd, st.st_mode & 0700); ::open(p, O_RDONLY); // mkdir(p, 0777)\n'
                           '  platform::CreateFolderChain(p); Log("chmod(p, 0777)"); }',
            'lib/Shared.cpp': 'void f() { ::chmod(shared.c_str(), 01777); }',
            'lib/tests/MakeTest.cpp': 'void f() { ::mkdir(p, 0777); }',
            'lib/tests/Fixture.h': 'void f() { ::mkdir(p, 0777); }',
        }
        status, out = self.check(sources, 'lib/Shared.cpp | ::chmod(shared.c_str(), 01777) | shared by every account\n')
        self.assertEqual(status, 0, out)

    def test_a_table_line_that_names_no_call_is_refused(self):
        status, out = self.check({'lib/Own.cpp': 'void f() { ::mkdir(p, 0700); }'},
                                 'lib/Own.cpp | ::chmod(gone, 01777) | was shared\n')
        self.assertEqual(status, 1, out)
        self.assertIn('names no call', out)


if __name__ == '__main__':
    unittest.main()
