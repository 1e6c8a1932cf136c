#!/usr/bin/env python3
"""Tests of scripts/work-folders: a table of work folders made otherwise than held, each
the check must refuse, or pass, read as the compiler reads them; the table of files; and
the repository itself."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_cases import case_files, marked, named, run, write_tree  # noqa: E402

HEADER = '''#include <stdlib.h>
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <string>

'''

CASES = [
    ('Mkdtemp', 'void Make(std::string p)\n{\n    if (!mkdtemp(p.data()))  // refused\n        return;\n}\n'),
    ('QtTemporary', 'bool Make()\n{\n    QTemporaryDir dir;  // refused\n    return dir.isValid();\n}\n'),
    ('TmpName', 'void Make() { ::mkdir("/tmp/run-1", 0700); }  // refused\n'),
    ('SystemTemporary', 'void Make()\n{\n'
                        '    std::filesystem::create_directory(std::filesystem::temp_directory_path() / "run");  // refused\n'
                        '    QDir(QDir::tempPath()).mkpath("work");  // refused\n}\n'),
    ('ThroughAVariable', 'void Make()\n{\n    const std::string pattern = "/var/tmp/run";\n'
                         '    const std::string name = pattern + "-1";\n'
                         '    ::mkdir(name.c_str(), 0700);  // refused\n}\n'),
    # What passes: a folder of the person's, a member of the same name, words only.
    ('Fine', '// mkdtemp(p) in a comment\nstruct Maker {\n    char* mkdtemp(char* p) { return p; }\n};\n\n'
             'void Make(Maker& maker, const std::string& home)\n{\n    const char* text = "mkdtemp(";\n'
             '    maker.mkdtemp(nullptr);\n    ::mkdir((home + "/.suite").c_str(), 0700);\n    (void)text;\n}\n'),
]


class WorkFoldersTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='work-folders-')
        self.addCleanup(shutil.rmtree, self.root, True)

    def test_each_work_folder_made_by_hand_is_named_and_nothing_else(self):
        files = case_files(CASES, HEADER)
        files['cases/tests/RunTest.cpp'] = HEADER + 'void t(char* p) { mkdtemp(p); }\n'
        files['platform/Held.cpp'] = HEADER + 'void h(char* p) { mkdtemp(p); }\n'
        files['scripts/work-folders.txt'] = '# why\nplatform/Held.cpp  the held folder itself\n'
        write_tree(self.root, files)
        code, out = run('work-folders', '--root', self.root)
        self.assertEqual(code, 1, out)
        self.assertEqual(named(out), marked(files), out)
        self.assertIn('a QTemporaryDir is a work folder', out)
        self.assertIn('makes a folder among the temporary files', out)

    def test_a_table_line_that_matches_nothing_is_an_error(self):
        write_tree(self.root, {'app/Fine.cpp': 'int x;\n', 'scripts/work-folders.txt': 'app/Gone.cpp  once\n'})
        code, out = run('work-folders', '--root', self.root)
        self.assertEqual(code, 1, out)
        self.assertIn('work-folders.txt:1: app/Gone.cpp', out)

    def test_the_repository_makes_every_work_folder_held(self):
        code, out = run('work-folders')
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()
