#!/usr/bin/env python3
"""Tests of scripts/office-starts on small trees, and on the repository itself."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(HERE), 'office-starts')


def run(*args):
    done = subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout + done.stderr


class OfficeStartsTest(unittest.TestCase):
    def tree(self, files):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), 'w') as f:
                f.write(text)
        return root

    def test_every_start_outside_the_box_is_named_and_nothing_else(self):
        root = self.tree({
            # Starts outside the box: LibreOffice by a bounded run, LibreOffice's Python by
            # QProcess, LibreOffice by posix_spawn and by a Python and a shell script.
            'kit/Convert.cpp': 'void f() {\n  std::vector<std::string> args{"soffice", "--headless"};\n'
                               '  RunBounded(args, bounds);\n}\n',
            'tool/Control.cpp': 'constexpr const char* kPython = "/usr/bin/python3";\n'
                                'void g() {\n  m_office->start(kPython, {helper});\n}\n',
            'tool/Spawn.cpp': 'void h() { ::posix_spawnp(&pid, "libreoffice", nullptr, nullptr, argv, environ); }\n',
            'tool/drive.py': 'import uno\nimport subprocess\n\nsubprocess.Popen(args)\n',
            'tool/run.sh': '#!/bin/sh\ncd "$1" && soffice --headless --convert-to pdf x.doc\n',
            # Inside the box, or no start of LibreOffice at all.
            'kit/Boxed.cpp': 'void b() {\n  const OfficeStart start = StartInOfficeBox({"soffice", "x"}, run);\n'
                             '  RunBounded(start.command, bounds);\n}\n',
            'kit/Mixed.cpp': 'void m() {\n  const OfficeStart start = StartInOfficeBox({"soffice"}, run);\n'
                             '  RunBounded(start.command, bounds);\n  RunBounded(args, bounds);\n}\n',
            'kit/Find.cpp': 'std::string Find() { return Lookup("soffice"); }\n',
            'kit/Said.cpp': '// RunBounded({"soffice"}) in a comment\nvoid s() { RunBounded(renderer, bounds); }\n',
            'kit/Folder.cpp': 'const char* k = "/etc/libreoffice";\nvoid e() { RunBounded(args, bounds); }\n',
            'kit/tests/ConvertTest.cpp': 'void t() { RunBounded({"soffice"}, b); }\n',
            'tool/plain.py': 'import subprocess\nsubprocess.run(["ls"])\n',
            'tool/helper.py': 'import uno\nimport subprocess\nsubprocess.Popen(args)\n',
            'scripts/office-starts.txt': '# why\ntool/helper.py  started in the box\n',
        })
        code, out = run('--root', root)
        self.assertEqual(code, 1, out)
        for named in ('kit/Convert.cpp:3:', 'tool/Control.cpp:3:', 'tool/Spawn.cpp:1:', 'tool/drive.py:4:',
                      'tool/run.sh:2:', 'kit/Mixed.cpp:4:'):
            self.assertIn(named, out)
        for quiet in ('Boxed.cpp', 'Mixed.cpp:3:', 'Find.cpp', 'Said.cpp', 'Folder.cpp', 'ConvertTest.cpp',
                      'plain.py', 'helper.py'):
            self.assertNotIn(quiet, out)

    def test_a_table_line_that_matches_nothing_is_an_error(self):
        root = self.tree({'app/Fine.cpp': 'int x;\n', 'scripts/office-starts.txt': 'app/Gone.py  once\n'})
        code, out = run('--root', root)
        self.assertEqual(code, 1, out)
        self.assertIn('office-starts.txt:1: app/Gone.py', out)

    def test_the_repository_starts_every_office_in_its_box(self):
        code, out = run()
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()
