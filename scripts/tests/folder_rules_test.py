#!/usr/bin/env python3
"""Tests of scripts/folder-rules on small trees, and on the repository itself."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(HERE), 'folder-rules')


def run(*args):
    done = subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout + done.stderr


class FolderRulesTest(unittest.TestCase):
    def tree(self, files):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), 'w') as f:
                f.write(text)
        return root

    def test_a_folder_rule_by_hand_is_refused_and_nothing_else(self):
        root = self.tree({
            'app/Spool.cpp': 'bool f(mode_t m) {\n  return (m & S_ISVTX) != 0;\n}\n',
            'app/Make.cpp': 'void g() { ::chmod(p, 01777); }\n',
            'app/Said.cpp': '// made 01777, sticky (S_ISVTX)\nconst char* s = "1777";\nint x = 21777;\n',
            'app/tests/SpoolTest.cpp': 'void t() { chmod(p, 01777); }\n',
            'platform/AccountFolders.cpp': 'bool h(mode_t m) { return m & S_ISVTX; }\n',
            'ledger/Ledger.cpp': 'void l() { ::chmod(p, 01777); }\n',
            'scripts/folder-rules.txt': '# why\nledger/Ledger.cpp  goes through the platform next\n',
        })
        code, out = run('--root', root)
        self.assertEqual(code, 1, out)
        self.assertIn('app/Spool.cpp:2:', out)
        self.assertIn('app/Make.cpp:1:', out)
        for quiet in ('Said.cpp', 'SpoolTest.cpp', 'AccountFolders.cpp', 'Ledger.cpp'):
            self.assertNotIn(quiet, out)

    def test_a_table_line_that_matches_nothing_is_an_error(self):
        root = self.tree({'app/Fine.cpp': 'int x;\n', 'scripts/folder-rules.txt': 'app/Gone.cpp  once\n'})
        code, out = run('--root', root)
        self.assertEqual(code, 1, out)
        self.assertIn('folder-rules.txt:1: app/Gone.cpp', out)

    def test_the_repository_keeps_the_rules_in_one_place(self):
        code, out = run()
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()
