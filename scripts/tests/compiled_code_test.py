#!/usr/bin/env python3
"""Tests of the source checks' common reading of the code (scripts/compiled_code.py): what
it keeps between runs holds for the files as they are now."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import compiled_code  # noqa: E402

WAITS = '#include <stdio.h>\nFILE* Open(const char* path) { return fopen(path, "r"); }\n'
SAFE = '#include <stdio.h>\nFILE* Open(const char* path) { return fopen(path, "w"); }\n'


class CacheTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='compiled-code-test-')
        self.addCleanup(shutil.rmtree, self.root, True)
        saved = compiled_code.REPOSITORY, compiled_code.CACHE, compiled_code._facts_of

        def restore():
            compiled_code.REPOSITORY, compiled_code.CACHE, compiled_code._facts_of = saved
        self.addCleanup(restore)
        # The fixture stands for the repository, whose facts are kept.
        compiled_code.REPOSITORY = self.root
        compiled_code.CACHE = os.path.join(self.root, 'cache')
        self.write(WAITS)

    def write(self, text):
        with open(os.path.join(self.root, 'open.cpp'), 'w', encoding='utf-8') as f:
            f.write(text)

    def reads(self):
        facts, errors = compiled_code.read(self.root, ['open.cpp'], jobs=1)
        self.assertEqual(errors, {})
        return facts['open.cpp']['reads']

    def test_a_file_edited_while_it_is_parsed_is_read_anew_next_time(self):
        parse = compiled_code._facts_of

        def edited_meanwhile(args):
            found = parse(args)
            self.write(SAFE)
            return found
        compiled_code._facts_of = edited_meanwhile
        self.assertEqual(len(self.reads()), 1, 'the text that was read waits at a FIFO')
        compiled_code._facts_of = parse
        self.assertEqual(self.reads(), [], 'the facts of the text read before the edit were kept for the new text')

    def test_an_unchanged_file_is_not_parsed_again(self):
        self.assertEqual(len(self.reads()), 1)
        compiled_code._facts_of = lambda args: self.fail('parsed again')
        self.assertEqual(len(self.reads()), 1)


if __name__ == '__main__':
    unittest.main()
