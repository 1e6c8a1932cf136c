#!/usr/bin/env python3
"""Tests of scripts/layers on a two-file fixture whose lower folder includes the higher
one, and on the repository itself."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(HERE), 'layers')
FIXTURE = os.path.join(HERE, 'layers-fixture')
FIXTURE_TABLE = os.path.join(FIXTURE, 'layers.txt')


def run(*args):
    done = subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout + done.stderr


def line_of(path, text):
    with open(os.path.join(FIXTURE, path), encoding='utf-8') as f:
        return next(n for n, line in enumerate(f, 1) if text in line)


class LayersTest(unittest.TestCase):
    def table_with(self, *extra):
        """The fixture's table with extra lines, in a file of its own; returns its path
        and the line number of the first extra line."""
        with open(FIXTURE_TABLE, encoding='utf-8') as f:
            base = f.read()
        handle = tempfile.NamedTemporaryFile('w', suffix='.txt', delete=False)
        self.addCleanup(os.unlink, handle.name)
        with handle:
            handle.write(base + ''.join(line + '\n' for line in extra))
        return handle.name, base.count('\n') + 1

    def test_an_include_of_a_higher_layer_fails_naming_file_and_line(self):
        code, out = run('--root', FIXTURE, '--table', FIXTURE_TABLE)
        self.assertEqual(code, 1, out)
        line = line_of('low/Low.h', '#include "high/High.h"')
        self.assertIn(f'low/Low.h:{line}: includes "high/High.h": low', out)
        self.assertIn('higher layer', out)
        self.assertNotIn('high/High.h:', out)

    def test_a_known_exception_passes_and_fails_once_it_no_longer_occurs(self):
        table, _ = self.table_with('known: low/Low.h -> high')
        code, out = run('--root', FIXTURE, '--table', table)
        self.assertEqual(code, 0, out)

        table, first = self.table_with('known: low/Low.h -> high', 'known: high/High.h -> low')
        code, out = run('--root', FIXTURE, '--table', table)
        self.assertEqual(code, 1, out)
        self.assertIn(f'{table}:{first + 1}: known exception "high/High.h -> low" no longer occurs', out)

    def test_rules_between_folders(self):
        cases = [
            # (extra table lines, file whose include is named, or None when all pass)
            (['also: low -> high'], None),
            (['also: **/Low.h -> high'], None),
            (['known: low/Low.h -> high', 'never: high -> low'], 'high/High.h'),
        ]
        for extra, failing in cases:
            with self.subTest(extra=extra):
                table, _ = self.table_with(*extra)
                code, out = run('--root', FIXTURE, '--table', table)
                self.assertEqual(code, 1 if failing else 0, out)
                if failing:
                    self.assertIn(f'{failing}:{line_of(failing, "#include")}: includes', out)

    def test_a_folder_without_a_layer_fails(self):
        handle = tempfile.NamedTemporaryFile('w', suffix='.txt', delete=False)
        self.addCleanup(os.unlink, handle.name)
        with handle:
            handle.write('layer: low\n')
        code, out = run('--root', FIXTURE, '--table', handle.name)
        self.assertEqual(code, 1, out)
        self.assertIn('high/High.h:1: its folder lies in no layer', out)

    def test_a_malformed_table_is_refused(self):
        table, first = self.table_with('also: low high')
        code, out = run('--root', FIXTURE, '--table', table)
        self.assertEqual(code, 2, out)
        self.assertIn(f'line {first}', out)

    def test_the_repository_keeps_its_table(self):
        code, out = run()
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()
