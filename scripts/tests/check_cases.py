"""The table-of-cases form the source checks' tests share: each case is a small source
file of its own, whose lines marked "// refused" are the ones the check must name and no
other; the check runs once over the tree of every case."""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def write_tree(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)


def run(script, *args):
    done = subprocess.run([sys.executable, os.path.join(os.path.dirname(HERE), script), *args],
                          capture_output=True, text=True, timeout=600)
    return done.returncode, done.stdout + done.stderr


def case_files(cases, header=''):
    """{FILE: text} of the cases: (name, code) each in cases/<name>.cpp behind `header`."""
    return {f'cases/{name}.cpp': header + code for name, code in cases}


def marked(files, mark='// refused'):
    """The FILE:LINE of each line marked as refused."""
    return sorted(f'{name}:{n}' for name, text in files.items()
                  for n, line in enumerate(text.splitlines(), 1) if mark in line)


def named(out):
    """The FILE:LINE the check named."""
    return sorted(set(m.group(1) for m in re.finditer(r'^\s*(\S+?:\d+): ', out, re.M)))
