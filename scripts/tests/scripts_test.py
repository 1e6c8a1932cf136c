#!/usr/bin/env python3
"""Tests of scripts/run and scripts/test as a person types them, with the commands that
install, configure, build and start servers replaced by stand-ins that note their call
and fail: what the scripts say before any of those runs, and that none of them ran."""
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.dirname(HERE)
STANDINS = ['dpkg-query', 'apt-get', 'cmake', 'ninja', 'ctest', 'pulseaudio', 'pactl', 'sudo']


def free_display():
    """A display number with no X server and no lock file."""
    for number in range(150, 400):
        if not os.path.exists('/tmp/.X11-unix/X%d' % number) and not os.path.exists('/tmp/.X%d-lock' % number):
            return number
    raise unittest.SkipTest('no free display number')


class ScriptsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='scripts-test-')
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.bin = os.path.join(self.folder, 'bin')
        self.noted = os.path.join(self.folder, 'ran')
        os.mkdir(self.bin)
        for name in STANDINS:
            path = os.path.join(self.bin, name)
            with open(path, 'w') as f:
                f.write('#!/bin/sh\necho %s >> %s\nexit 1\n' % (name, self.noted))
            os.chmod(path, 0o755)

    def run_script(self, args, **env):
        whole = dict(os.environ)
        whole.pop('WAYLAND_DISPLAY', None)
        whole.update(PATH=self.bin + os.pathsep + whole.get('PATH', ''),
                     SUITE_RUN_TREE=os.path.join(self.folder, 'tree'),
                     VARSK_RUNTIME_DIR=os.path.join(self.folder, 'runtime'), **env)
        done = subprocess.run([os.path.join(SCRIPTS, args[0]), *args[1:]], env=whole, capture_output=True,
                              text=True, timeout=60, stdin=subprocess.DEVNULL)
        return done.returncode, done.stdout + done.stderr

    def ran(self):
        if not os.path.exists(self.noted):
            return []
        with open(self.noted) as f:
            return f.read().split()

    def test_run_says_a_display_that_does_not_answer_before_anything(self):
        number = free_display()
        for display in (':%d' % number, ':%d.0' % number):
            with self.subTest(display=display):
                status, said = self.run_script(['run'], DISPLAY=display)
                self.assertEqual(status, 1, said)
                self.assertIn('DISPLAY=%s does not answer' % display, said)
                self.assertIn('nothing was installed, built or started', said)
                self.assertIn('Xvfb :%d -screen 0 1600x900x24 &' % number, said)
                self.assertEqual(self.ran(), [], said)
                self.assertFalse(os.path.exists(os.path.join(self.folder, 'tree')), said)

    def test_run_goes_on_with_a_display_that_answers(self):
        if not shutil.which('Xvfb'):
            self.skipTest('no Xvfb')
        read, write = os.pipe()
        xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '640x480x24', '-nolisten', 'tcp'],
                                pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        self.addCleanup(xvfb.wait)
        self.addCleanup(xvfb.kill)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        self.assertTrue(number.isdigit(), 'Xvfb named no display')
        status, said = self.run_script(['run'], DISPLAY=':' + number)
        self.assertNotIn('does not answer', said)
        # The run went on to install what is missing (the stand-in refused it).
        self.assertIn('dpkg-query', self.ran(), said)

    def test_test_names_the_closest_test_programs_before_anything(self):
        for typed, closest in (('hallgate', 'hallgate_tests'), ('Inkvale', 'inkvale_main_tests'),
                               ('freshetupdate', 'freshet_update_run_tests')):
            with self.subTest(typed=typed):
                status, said = self.run_script(['test', typed])
                self.assertEqual(status, 2, said)
                line = next((l for l in said.splitlines() if l.startswith('test: %s is not a test program' % typed)),
                            '')
                self.assertIn(closest, line.split('the closest: ')[-1].split(', '), said)
                self.assertEqual(self.ran(), [], said)


if __name__ == '__main__':
    unittest.main()
