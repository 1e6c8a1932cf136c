#!/usr/bin/env python3
"""Tests of scripts/private-modes: a table of what is made or set in a way the check must
refuse (wider than the person's alone, the umask's mode, a mode it cannot read), or pass,
read as the compiler reads it; the table of named calls; and the repository itself."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_cases import case_files, marked, named, run, write_tree  # noqa: E402

HEADER = '''#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FileOps.h"

namespace fs = std::filesystem;

'''

CASES = [
    ('WideFolder', 'void Make(const char* p) { ::mkdir(p, 0755); }  // refused\n'),
    ('SharedSticky', 'void Make(const char* p)\n{\n    chmod(p,  // refused\n          01777);\n}\n'),
    ('WideFile', 'int Make(const char* p) { return ::open(p, O_WRONLY | O_CREAT, 0644); }  // refused\n'),
    ('UnreadableMode', 'void Make(const char* p, mode_t mode) { ::mkdir(p, mode); }  // refused\n'),
    ('UmaskFolders', 'void Make(const fs::path& p, const QString& q)\n{\n'
                     '    fs::create_directories(p);  // refused\n    QDir().mkpath(q);  // refused\n}\n'),
    ('WidePermissions', 'void Set(const fs::path& p, const QString& q)\n{\n'
                        '    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read);  // refused\n'
                        '    QFile::setPermissions(q, QFile::ReadOwner | QFile::ReadOther);  // refused\n}\n'),
    ('Fopen', 'FILE* Make(const char* p, const char* how)\n{\n    fopen(p, "w");  // refused\n'
              '    return fopen(p, how);  // refused\n}\n'),
    ('Streams', 'void Make(const std::string& p)\n{\n    std::ofstream out(p);  // refused\n'
                '    std::fstream both(p, std::ios::out | std::ios::trunc);  // refused\n'
                '    std::ofstream later;\n    later.open(p, std::ios::app);  // refused\n}\n'),
    ('QtFiles', 'void Make(const QString& p)\n{\n    QFile file(p);\n'
                '    file.open(QIODevice::WriteOnly);  // refused\n    QSaveFile save(p);\n'
                '    save.open(QIODevice::WriteOnly | QIODevice::Text);  // refused\n}\n'),
    ('Umask', 'void Open()\n{\n    ::umask(0);  // refused\n    ::umask(022);  // refused\n}\n'),
    # What passes: the person's own modes, modes chosen for the place, a mode cut to the
    # owner's bits, what only reads, the umask put back, the table's named call.
    ('Own', 'void Make(const char* p, int fd, const struct stat& st)\n{\n    constexpr mode_t kOwn = 0600;\n'
            '    ::mkdir(p, 0700);\n    ::close(::open(p, O_CREAT | O_WRONLY, kOwn));\n'
            '    ::mkdir(p, platform::FolderModeIn(p, 0755));\n    ::fchmod(fd, st.st_mode & 0700);\n'
            '    ::close(::open(p, O_RDONLY));\n    platform::CreateFolderChain(p);\n'
            '    fclose(fopen(p, "rb"));\n    std::ifstream in(p);\n    std::fstream both(p);\n'
            '    QFile file(p);\n    file.open(QIODevice::ReadOnly);\n'
            '    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);\n'
            '    const mode_t old = ::umask(077);\n    ::umask(old);\n}\n'),
    ('Named', 'void Share(const char* shared) { ::chmod(shared, 01777); }\n'),
]


class PrivateModesTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='private-modes-')
        self.addCleanup(shutil.rmtree, self.root, True)
        self.table = os.path.join(self.root, 'table.txt')

    def check(self, table):
        with open(self.table, 'w', encoding='utf-8') as f:
            f.write(table)
        return run('private-modes', '--root', self.root, '--table', self.table)

    def test_each_wide_mode_is_named_and_nothing_else(self):
        files = case_files(CASES, HEADER)
        files['cases/tests/MakeTest.cpp'] = HEADER + 'void f(const char* p) { ::mkdir(p, 0777); }\n'
        files['cases/MakeTest.cpp'] = HEADER + 'void f(const char* p) { ::mkdir(p, 0777); }\n'
        write_tree(self.root, files)
        code, out = self.check('cases/Named.cpp | ::chmod(shared, 01777) | shared by every account\n')
        self.assertEqual(code, 1, out)
        self.assertEqual(named(out), marked(files), out)
        for said in ('gives mode 0755', 'gives mode 1777', 'gives mode 0644', 'cannot read', 'umask\'s mode',
                     'others may use', 'fopen() makes a file', 'output stream', 'QFile::open', 'QSaveFile::open',
                     'umask that lets others in'):
            self.assertIn(said, out)

    def test_a_table_line_that_names_no_call_is_refused(self):
        write_tree(self.root, {'lib/Own.cpp': HEADER + 'void f(const char* p) { ::mkdir(p, 0700); }\n'})
        code, out = self.check('lib/Own.cpp | ::chmod(gone, 01777) | was shared\n')
        self.assertEqual(code, 1, out)
        self.assertIn('names no call', out)

    def test_the_repository_makes_nothing_wider_than_the_persons_alone_in_their_folder(self):
        code, out = run('private-modes')
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()
