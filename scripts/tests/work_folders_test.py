#!/usr/bin/env python3
"""Tests of scripts/work-folders on small trees, and on the repository itself."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(HERE), 'work-folders')


def run(*args):
    done = subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout + done.stderr


class WorkFoldersTest(unittest.TestCase):
    def tree(self, files):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), 'w') as f:
                f.write(text)
        return root

    def test_a_work_folder_made_by_hand_is_refused_and_nothing_else(self):
        root = self.tree({
            'app/Run.cpp': 'void f() {\n  std::string p = "x";\n  if (!mkdtemp(p.data())) return;\n}\n',
            'app/Scoped.cpp': 'void g() { ::mkdtemps(p, 4); }\n',
            'app/Said.cpp': '// mkdtemp(p) in a comment\nconst char* s = "mkdtemp(";\nx.mkdtemp(p);\n',
            'app/tests/RunTest.cpp': 'void t() { mkdtemp(p); }\n',
            'platform/Held.cpp': 'void h() { mkdtemp(p); }\n',
            'scripts/work-folders.txt': '# why\nplatform/Held.cpp  the held folder itself\n',
        })
        code, out = run('--root', root)
        self.assertEqual(code, 1, out)
        self.assertIn('app/Run.cpp:3:', out)
        self.assertIn('app/Scoped.cpp:1:', out)
        for quiet in ('Said.cpp', 'RunTest.cpp', 'Held.cpp'):
            self.assertNotIn(quiet, out)

    def test_a_table_line_that_matches_nothing_is_an_error(self):
        root = self.tree({'app/Fine.cpp': 'int x;\n', 'scripts/work-folders.txt': 'app/Gone.cpp  once\n'})
        code, out = run('--root', root)
        self.assertEqual(code, 1, out)
        self.assertIn('work-folders.txt:1: app/Gone.cpp', out)

    def test_the_repository_makes_every_work_folder_held(self):
        code, out = run()
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()
