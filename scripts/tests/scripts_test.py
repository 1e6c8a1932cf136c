#!/usr/bin/env python3
"""Tests of scripts/run and scripts/test as a person types them, with the commands that
install, configure, build and start servers replaced by stand-ins that note their call
and fail: what the scripts say before any of those runs, and that none of them ran."""
import os
import shutil
import socket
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

    def run_script(self, args, unset=(), **env):
        whole = dict(os.environ)
        for name in ('WAYLAND_DISPLAY', 'QT_PLUGIN_PATH', 'QT_QPA_PLATFORM_PLUGIN_PATH', *unset):
            whole.pop(name, None)
        whole.update(PATH=self.bin + os.pathsep + whole.get('PATH', ''),
                     SUITE_RUN_TREE=os.path.join(self.folder, 'tree'),
                     VARSK_RUNTIME_DIR=os.path.join(self.folder, 'runtime'))
        whole.update(env)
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

    def test_run_with_only_a_wayland_display_asks_for_qts_wayland_plugin_and_the_display(self):
        # Qt's plugin folder, as qtpaths6 names it: a stand-in that names a folder of the test's.
        plugins = os.path.join(self.folder, 'qt', 'plugins')
        platforms = os.path.join(plugins, 'platforms')
        os.makedirs(platforms)
        with open(os.path.join(platforms, 'libqxcb.so'), 'w'):
            pass
        qtpaths = os.path.join(self.bin, 'qtpaths6')
        with open(qtpaths, 'w') as f:
            f.write('#!/bin/sh\n[ "$*" = "--query QT_INSTALL_PLUGINS" ] && echo %s\n' % plugins)
        os.chmod(qtpaths, 0o755)
        # A compositor's socket that answers, and one left by a compositor that ended.
        runtime = tempfile.mkdtemp(prefix='xdg-', dir=self.folder)
        listening = socket.socket(socket.AF_UNIX)
        self.addCleanup(listening.close)
        listening.bind(os.path.join(runtime, 'wayland-7'))
        listening.listen()
        left = socket.socket(socket.AF_UNIX)
        left.bind(os.path.join(runtime, 'wayland-8'))
        left.close()
        wayland_plugin = os.path.join(platforms, 'libqwayland-generic.so')
        for case, (plugin, name, goes_on, words) in enumerate((
                (False, 'wayland-7', False, ['no Wayland platform plugin', 'looked for in ' + platforms + ')',
                                             'DISPLAY=:0 ./scripts/run', 'sudo apt-get install qt6-wayland']),
                (False, 'wayland-9', False, ['no Wayland platform plugin']),
                (True, 'wayland-7', True, []),
                (True, os.path.join(runtime, 'wayland-7'), True, []),
                (True, 'wayland-8', False, ['WAYLAND_DISPLAY=wayland-8 does not answer', 'Connection refused']),
                (True, 'wayland-9', False, ['WAYLAND_DISPLAY=wayland-9 does not answer',
                                            'no socket ' + os.path.join(runtime, 'wayland-9')]))):
            with self.subTest(plugin=plugin, name=name):
                if plugin:
                    open(wayland_plugin, 'w').close()
                elif os.path.exists(wayland_plugin):
                    os.remove(wayland_plugin)
                if os.path.exists(self.noted):
                    os.remove(self.noted)
                tree = os.path.join(self.folder, 'tree%d' % case)
                status, said = self.run_script(['run'], unset=('DISPLAY', 'QT_QPA_PLATFORM'), WAYLAND_DISPLAY=name,
                                               XDG_RUNTIME_DIR=runtime, SUITE_RUN_TREE=tree)
                if goes_on:
                    # The run went on to install what is missing (the stand-in refused it).
                    self.assertNotIn('nothing was installed, built or started', said)
                    self.assertIn('dpkg-query', self.ran(), said)
                    continue
                self.assertEqual(status, 1, said)
                self.assertIn('nothing was installed, built or started', said)
                for word in words:
                    self.assertIn(word, said)
                self.assertEqual(self.ran(), [], said)
                self.assertFalse(os.path.exists(tree), said)

    def test_run_says_its_modes_and_refuses_a_word_that_is_none_before_anything(self):
        modes = ('exam', 'board', 'writing', 'desk', '--help')
        for args, expected in ((['--help'], 0), (['-h'], 0), (['exma'], 2), (['Board', '/UID:x'], 2),
                               (['--script', 'x'], 2)):
            with self.subTest(args=args):
                # No display: the modes come before the display is asked for.
                status, said = self.run_script(['run', *args], unset=('DISPLAY', 'QT_QPA_PLATFORM'))
                self.assertEqual(status, expected, said)
                self.assertIn('usage: ./scripts/run [MODE]', said)
                for mode in modes:
                    self.assertRegex(said, r'(?m)^  %s ' % mode, said)
                if expected:
                    self.assertIn('"%s" is not a mode' % args[0], said)
                    self.assertIn('nothing was installed, built or started', said)
                self.assertNotIn('has no display', said)
                self.assertEqual(self.ran(), [], said)
                self.assertFalse(os.path.exists(os.path.join(self.folder, 'tree')), said)

    def test_run_with_a_display_that_answers_asks_for_the_plugin_qt_qpa_platform_names(self):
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
        # Qt's plugin folder, as qtpaths6 names it: its X plugin only.
        plugins = os.path.join(self.folder, 'qt', 'plugins')
        platforms = os.path.join(plugins, 'platforms')
        os.makedirs(platforms)
        open(os.path.join(platforms, 'libqxcb.so'), 'w').close()
        qtpaths = os.path.join(self.bin, 'qtpaths6')
        with open(qtpaths, 'w') as f:
            f.write('#!/bin/sh\n[ "$*" = "--query QT_INSTALL_PLUGINS" ] && echo %s\n' % plugins)
        os.chmod(qtpaths, 0o755)
        for case, (platform, goes_on, words) in enumerate((
                ('wayland', False, ['QT_QPA_PLATFORM=wayland', 'looked for in ' + platforms + ')',
                                    'env -u QT_QPA_PLATFORM ./scripts/run', 'sudo apt-get install qt6-wayland']),
                ('wayland-egl:option', False, ['QT_QPA_PLATFORM=wayland-egl:option']),
                ('vnc', False, ['QT_QPA_PLATFORM=vnc', 'looked for in ' + platforms + ')']),
                ('wayland;xcb', True, []),
                ('xcb', True, []))):
            with self.subTest(platform=platform):
                if os.path.exists(self.noted):
                    os.remove(self.noted)
                tree = os.path.join(self.folder, 'tree%d' % case)
                status, said = self.run_script(['run'], DISPLAY=':' + number, QT_QPA_PLATFORM=platform,
                                               SUITE_RUN_TREE=tree)
                self.assertNotIn('does not answer', said)
                if goes_on:
                    # The run went on to install what is missing (the stand-in refused it).
                    self.assertIn('dpkg-query', self.ran(), said)
                    continue
                self.assertEqual(status, 1, said)
                self.assertIn('nothing was installed, built or started', said)
                for word in words:
                    self.assertIn(word, said)
                self.assertEqual(self.ran(), [], said)
                self.assertFalse(os.path.exists(tree), said)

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
