"""The product's C and C++ sources as the compiler reads them, for the source checks
(scripts/nested-loops, lock-waits, private-modes, work-folders).

Each source file is parsed once by libclang (Debian's python3-clang-14) as a file of its
own, with the include folders of the build (the repository, Qt's, the packages'), and
what the four checks look for is taken from its syntax tree in one walk: the calls, the
references to functions (a member pointer, std::invoke's argument), the variables and
the statements they lie in, each resolved to the declaration it names. So a call is
found by what it calls, not by how it is spelled: `box.exec()` of a QMessageBox, a
`&QDialog::exec` handed to std::invoke, `flock(fd, op)` whatever `op` holds.

What a file holds depends only on the file and what it includes: the facts of each file
are kept in build/.source-checks/ with the hash of every file of the tree that it read,
and taken from there while none of them changed, so the four checks parse the tree once
between them and a run after a small change parses only what the change touched. A file
that does not parse without errors is said (its facts could not be read) and fails the
check that reads it: nothing is passed on an answer that could not be read.
"""
import ctypes
import glob
import hashlib
import json
import multiprocessing
import os
import re
import shlex
import subprocess
import sys
import tempfile

import clang.cindex as ci

K = ci.CursorKind
SOURCE_SUFFIXES = ('.h', '.hh', '.hpp', '.hxx', '.inl', '.ipp', '.c', '.cc', '.cpp', '.cxx')
HEADER_SUFFIXES = ('.h', '.hh', '.hpp', '.hxx', '.inl', '.ipp')
# Folders that hold no product code: tests and benchmarks hold locks and run loops on
# purpose to play the other side.
NOT_PRODUCT = {'tests', 'bench', 'testing', '.git'}
REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CACHE = os.path.join(REPOSITORY, 'build', '.source-checks')
# Raised whenever what is taken from a file changes, so that no fact of an older check
# is read back.
FACTS_VERSION = 7
PACKAGES = ['gstreamer-1.0', 'gstreamer-app-1.0', 'gstreamer-video-1.0', 'gstreamer-audio-1.0', 'poppler',
            'poppler-qt6', 'libsecret-1', 'libpulse', 'tinyxml2', 'minizip', 'jsoncpp', 'libavcodec', 'libudev']
QT = '/usr/include/x86_64-linux-gnu/qt6'
# The headers most files include, read once into a precompiled header.
PRECOMPILED = ['QtWidgets', 'QtNetwork', 'QtPrintSupport', 'string', 'vector', 'map', 'functional', 'filesystem',
               'memory', 'algorithm', 'chrono', 'thread', 'mutex', 'optional', 'fstream', 'sstream']


# ---- the walk over the tree -----------------------------------------------------------------

def product_sources(root, skipped=()):
    """The relative paths of the C and C++ files under `root` that are product code: build
    trees (named build*, or holding a CMakeCache.txt), tests/, bench/, testing/ and the
    folders of `skipped` (relative to root) are not."""
    found = []
    for folder, folders, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root)
        rel_folder = '' if rel_folder == '.' else rel_folder.replace(os.sep, '/')
        keep = []
        for d in sorted(folders):
            rel = f'{rel_folder}/{d}' if rel_folder else d
            if d in NOT_PRODUCT or d.startswith('build') or rel in skipped or \
                    os.path.exists(os.path.join(folder, d, 'CMakeCache.txt')):
                continue
            keep.append(d)
        folders[:] = keep
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                found.append(f'{rel_folder}/{name}' if rel_folder else name)
    return found


_FLAGS = {}


def _include_flags(root):
    if root not in _FLAGS:
        _FLAGS[root] = _find_include_flags(root)
    return _FLAGS[root]


def _find_include_flags(root):
    flags = ['-I' + root]
    if os.path.abspath(root) != REPOSITORY:
        flags.append('-I' + REPOSITORY)  # a fixture includes the product's headers
    flags += ['-I' + QT] + ['-I' + d for d in sorted(glob.glob(QT + '/Qt*'))]
    done = subprocess.run(['pkg-config', '--cflags-only-I', *PACKAGES], capture_output=True, text=True)
    for flag in done.stdout.split():
        # The system's own folders come after the compiler's; named first they would hide
        # the compiler's own headers.
        if flag not in ('-I/usr/include', '-I/usr/include/x86_64-linux-gnu') and flag not in flags:
            flags.append(flag)
    return flags


_DATABASES = {}


def _database(root):
    """The build's own flags of each source file (its real path): build/compile_commands.json
    of the tree, a unity file's flags given to each file it includes. Empty when the tree
    has not been configured."""
    if root in _DATABASES:
        return _DATABASES[root]
    flags_of = {}
    try:
        with open(os.path.join(root, 'build', 'compile_commands.json'), encoding='utf-8') as f:
            entries = json.load(f)
    except (OSError, ValueError):
        entries = []
    for entry in entries:
        args = entry.get('arguments') or shlex.split(entry.get('command', ''))
        source = os.path.join(entry.get('directory', ''), entry.get('file', ''))
        kept, i = [], 1
        while i < len(args):
            arg = args[i]
            if arg in ('-o', '-MF', '-MT', '-MQ'):
                i += 2
                continue
            if arg in ('-c', '-MD', '-MMD', '-Winvalid-pch') or arg == entry.get('file') or \
                    os.path.join(entry.get('directory', ''), arg) == source:
                i += 1
                continue
            if arg == '-Xclang' and i + 3 < len(args) and args[i + 1] in ('-include-pch', '-emit-pch', '-include'):
                if args[i + 1] == '-emit-pch':
                    kept = None  # the precompiled header's own build
                    break
                i += 4
                continue
            kept.append(arg)
            i += 1
        if kept is None:
            continue
        # The build's precompiled header is left out: it is there only once the tree is
        # built, and each file is read with the headers it includes itself.
        included = [source]
        if '/Unity/unity_' in source:
            try:
                with open(source, encoding='utf-8') as f:
                    included = re.findall(r'^#include "([^"]+)"', f.read(), re.M)
            except OSError:
                included = []
        for name in included:
            flags_of[os.path.realpath(name)] = kept
    _DATABASES[root] = flags_of
    return flags_of


def _flags(root, path):
    """The flags of the build for a file (those of its source file for a header), None
    when the tree has not been configured or the build does not compile it."""
    database = _database(root)
    real = os.path.realpath(os.path.join(root, path))
    language = ['-x', 'c'] if path.endswith('.c') else ['-x', 'c++', '-Wno-pragma-once-outside-header']
    if real in database:
        return language + database[real]
    base = os.path.splitext(real)[0]
    for suffix in ('.cpp', '.cc', '.cxx', '.c'):
        if base + suffix in database:
            return language + database[base + suffix]
    return None


def _derived_flags(root, path):
    if path.endswith('.c'):
        return ['-x', 'c', '-std=gnu11', *_include_flags(root)]
    return ['-x', 'c++', '-std=gnu++20', '-Wno-pragma-once-outside-header', '-fPIC', *_include_flags(root)]


def _precompiled(root):
    """A precompiled header of PRECOMPILED for the C++ files (its bodies skipped: the checks
    read only the product's own code), kept in the cache under its flags' hash."""
    flags = _derived_flags(root, 'x.cpp')
    qt_config = os.path.join(QT, 'QtCore', 'qconfig.h')
    stamp = os.stat(qt_config).st_mtime if os.path.exists(qt_config) else 0
    key = hashlib.sha1(json.dumps([FACTS_VERSION, flags, PRECOMPILED, stamp]).encode()).hexdigest()[:16]
    os.makedirs(CACHE, exist_ok=True)
    pch = os.path.join(CACHE, f'common-{key}.pch')
    if os.path.exists(pch):
        return pch
    header = os.path.join(CACHE, f'common-{key}.h')
    with open(header + '.tmp', 'w') as f:
        f.write(''.join(f'#include <{h}>\n' for h in PRECOMPILED))
    os.replace(header + '.tmp', header)
    flags = [f if f != 'c++' else 'c++-header' for f in flags]
    unit = ci.Index.create().parse(header, flags, options=0x10 | 0x40)  # for serialisation, no bodies
    fd, temporary = tempfile.mkstemp(dir=CACHE, suffix='.pch')
    os.close(fd)
    unit.save(temporary)
    os.replace(temporary, pch)
    return pch


def _hash(path):
    with open(path, 'rb') as f:
        return hashlib.sha1(f.read()).hexdigest()


# ---- constant values: known bits ------------------------------------------------------------

MASK = (1 << 64) - 1


class _EvalResult(ctypes.c_void_p):
    pass


_lib = None


def _evaluator():
    global _lib
    if _lib is None:
        _lib = ci.conf.lib
        _lib.clang_Cursor_Evaluate.argtypes = [ci.Cursor]
        _lib.clang_Cursor_Evaluate.restype = ctypes.c_void_p
        _lib.clang_EvalResult_getKind.argtypes = [ctypes.c_void_p]
        _lib.clang_EvalResult_getKind.restype = ctypes.c_int
        _lib.clang_EvalResult_getAsLongLong.argtypes = [ctypes.c_void_p]
        _lib.clang_EvalResult_getAsLongLong.restype = ctypes.c_longlong
        _lib.clang_EvalResult_getAsStr.argtypes = [ctypes.c_void_p]
        _lib.clang_EvalResult_getAsStr.restype = ctypes.c_char_p
        _lib.clang_EvalResult_dispose.argtypes = [ctypes.c_void_p]
    return _lib


def constant(cursor):
    """The integer a constant expression has (None: none that the compiler can tell)."""
    lib = _evaluator()
    result = lib.clang_Cursor_Evaluate(cursor)
    if not result:
        return None
    try:
        if lib.clang_EvalResult_getKind(result) == 1:  # CXEval_Int
            return lib.clang_EvalResult_getAsLongLong(result) & MASK
        return None
    finally:
        lib.clang_EvalResult_dispose(result)


def text_constant(cursor):
    """The text of a plain string literal the expression is (None when it is none)."""
    for c in cursor.walk_preorder():
        if c.kind == K.STRING_LITERAL:
            literal = c.spelling
            if len(literal) >= 2 and literal[0] == '"' and literal[-1] == '"' and '\\' not in literal:
                return literal[1:-1]
            return None
        if c.kind not in (K.UNEXPOSED_EXPR, K.PAREN_EXPR, K.CALL_EXPR, K.CSTYLE_CAST_EXPR):
            return None
    return None


def _strip(cursor):
    while cursor.kind in (K.UNEXPOSED_EXPR, K.PAREN_EXPR, K.CSTYLE_CAST_EXPR, K.CXX_STATIC_CAST_EXPR,
                          K.CXX_FUNCTIONAL_CAST_EXPR) or (
            cursor.kind == K.CALL_EXPR and cursor.referenced is not None and
            cursor.referenced.kind == K.CONSTRUCTOR and len(list(cursor.get_arguments())) == 1):
        children = [c for c in cursor.get_children() if c.kind != K.TYPE_REF and c.kind != K.NAMESPACE_REF
                    and c.kind != K.TEMPLATE_REF]
        if len(children) != 1:
            break
        cursor = children[0]
    return cursor


def _operator(cursor):
    """The operator token of a binary or unary operator cursor."""
    children = list(cursor.get_children())
    tokens = [t.spelling for t in cursor.get_tokens()]
    if not children:
        return None
    if cursor.kind == K.UNARY_OPERATOR:
        return tokens[0] if tokens else None
    first = len(list(children[0].get_tokens()))
    return tokens[first] if first < len(tokens) else None


def bits(cursor, depth=0):
    """The values an integer expression may have, each as (bits known set, bits known
    clear): a constant is known whole, `x | LOCK_NB` has LOCK_NB set whatever x holds, the
    two arms of `a ? b : c` are two values, a variable is read through its initialiser
    where it has one and nothing assigns it again. What cannot be read is (0, 0)."""
    value = constant(cursor)
    if value is not None:
        return [(value, ~value & MASK)]
    if depth > 6:
        return [(0, 0)]
    cursor = _strip(cursor)
    value = constant(cursor)
    if value is not None:
        return [(value, ~value & MASK)]
    kind = cursor.kind
    if kind == K.CONDITIONAL_OPERATOR:
        arms = list(cursor.get_children())[1:]
        return [v for arm in arms for v in bits(arm, depth + 1)]
    operands = None
    operator = None
    if kind == K.BINARY_OPERATOR:
        operands = list(cursor.get_children())
        operator = _operator(cursor)
    elif kind == K.CALL_EXPR and cursor.spelling in ('operator|', 'operator&'):
        operands = [a for a in cursor.get_arguments()]
        if len(operands) != 2:
            operands = [c for c in cursor.get_children() if c.kind != K.DECL_REF_EXPR or
                        not c.spelling.startswith('operator')]
        operator = cursor.spelling[-1]
    if operands is not None and len(operands) == 2 and operator in ('|', '&'):
        left, right = bits(operands[0], depth + 1), bits(operands[1], depth + 1)
        out = []
        for a1, a0 in left:
            for b1, b0 in right:
                out.append((a1 | b1, a0 & b0) if operator == '|' else (a1 & b1, a0 | b0))
        return out
    if kind == K.UNARY_OPERATOR and _operator(cursor) == '~':
        return [(zeros, ones) for ones, zeros in bits(list(cursor.get_children())[0], depth + 1)]
    if kind == K.DECL_REF_EXPR and cursor.referenced is not None:
        decl = cursor.referenced
        if decl.kind == K.ENUM_CONSTANT_DECL:
            v = decl.enum_value & MASK
            return [(v, ~v & MASK)]
        if decl.kind == K.VAR_DECL and decl.type.is_const_qualified():
            inits = [c for c in decl.get_children() if c.kind not in (K.TYPE_REF, K.NAMESPACE_REF, K.TEMPLATE_REF)]
            if inits:
                return bits(inits[-1], depth + 1)
    return [(0, 0)]


# ---- names ----------------------------------------------------------------------------------

def qualified(decl):
    """The qualified name of a declaration ("QCoreApplication::processEvents",
    "platform::NestedWaitScope", "flock"), inline namespaces (std::__cxx11) left out."""
    parts = []
    c = decl
    while c is not None and c.kind != K.TRANSLATION_UNIT:
        if c.kind == K.LINKAGE_SPEC:
            c = c.semantic_parent
            continue
        name = c.spelling
        if c.kind == K.NAMESPACE and (name.startswith('__') or name == ''):
            c = c.semantic_parent
            continue
        if name:
            parts.append(name)
        c = c.semantic_parent
    return '::'.join(reversed(parts))


def bases(record, memo={}):
    """The qualified names of a class and of every class it derives from."""
    if record is None:
        return set()
    record = record.get_definition() or record
    key = record.get_usr() or qualified(record)
    if key in memo:
        return memo[key]
    memo[key] = {qualified(record)}
    names = {qualified(record)}
    if record.kind == K.CLASS_TEMPLATE:
        pass
    for child in record.get_children():
        if child.kind == K.CXX_BASE_SPECIFIER:
            base = child.type.get_declaration()
            if base is not None and base.kind != K.NO_DECL_FOUND:
                names |= bases(base)
    memo[key] = names
    return names


def type_bases(type_):
    """The classes a variable's own type is (nothing for a pointer or a reference)."""
    canonical = type_.get_canonical()
    if canonical.kind not in (ci.TypeKind.RECORD, ci.TypeKind.ELABORATED, ci.TypeKind.UNEXPOSED):
        return set()
    decl = canonical.get_declaration()
    if decl is None or decl.kind == K.NO_DECL_FOUND:
        return set()
    return bases(decl)


def called_class(decl):
    """For a member function, the classes its class is and derives from."""
    parent = decl.semantic_parent
    if parent is not None and parent.kind in (K.CLASS_DECL, K.STRUCT_DECL, K.CLASS_TEMPLATE,
                                              K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION):
        return bases(parent)
    return set()


# ---- the syntax tree of one file ------------------------------------------------------------

FUNCTIONS = {K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.CONVERSION_FUNCTION,
             K.FUNCTION_TEMPLATE, K.LAMBDA_EXPR}
LOOPS = {K.FOR_STMT, K.WHILE_STMT, K.DO_STMT, K.CXX_FOR_RANGE_STMT}
REFERENCES = {K.CALL_EXPR, K.DECL_REF_EXPR, K.MEMBER_REF_EXPR}


class Walk:
    """One walk over the cursors of the file itself and of its own header (Name.h beside
    Name.cpp: not parsed apart), each seen with the cursors it lies in."""

    def __init__(self, unit, paths):
        self.unit = unit
        self.paths = set(paths)

    def nodes(self):
        out = []

        def visit(cursor, above, top):
            for child in cursor.get_children():
                if top:
                    # What the file includes is read where it is a file of its own; a
                    # declaration of the file itself is walked whole (through macros).
                    location = child.location
                    if location.file is None or location.file.name not in self.paths:
                        continue
                out.append((child, above))
                visit(child, above + (child,), child.kind in (K.NAMESPACE, K.LINKAGE_SPEC))

        visit(self.unit.cursor, (), True)
        return out


def function_of(above):
    """The innermost function or lambda a cursor lies in (index into `above`), or None."""
    for i in range(len(above) - 1, -1, -1):
        if above[i].kind in FUNCTIONS:
            return i
    return None


def call_text(cursor, text):
    """The source text of a cursor (`text`: the bytes of its file), blanks folded and
    comments left out."""
    start, end = cursor.extent.start.offset, cursor.extent.end.offset
    piece = text[start:end].decode('utf-8', 'replace')
    out, i = [], 0
    while i < len(piece):
        if piece.startswith('//', i):
            j = piece.find('\n', i)
            i = len(piece) if j < 0 else j
        elif piece.startswith('/*', i):
            j = piece.find('*/', i + 2)
            i = len(piece) if j < 0 else j + 2
        else:
            out.append(piece[i])
            i += 1
    return ' '.join(''.join(out).split())


def _facts_of(args):
    """The facts of one unit: its main file parsed, walked once with its own header, each
    check's findings as plain data, by the file they lie in."""
    root, rel, covered, pch = args
    import facts_of_code  # the rules of the four checks, beside this module
    path = os.path.join(root, rel)
    index = ci.Index.create()

    def parse(flags):
        try:
            unit = index.parse(path, flags, options=0)
        except ci.TranslationUnitLoadError as error:
            return None, [f'libclang could not read it: {error}']
        return unit, [f'{os.path.relpath(d.location.file.name, root) if d.location.file else rel}:'
                      f'{d.location.line}: {d.spelling}' for d in unit.diagnostics if d.severity >= ci.Diagnostic.Error]

    # The include folders of the build's packages with the common precompiled header
    # first (quick); without it, for a file that includes a C library before Qt (whose
    # `signals` it would read as Qt's word); last with the build's own flags of the file
    # (its target's definitions and generated headers), where the tree is configured.
    tries = [_derived_flags(root, rel)]
    if pch and not rel.endswith('.c'):
        tries.insert(0, tries[0] + ['-include-pch', pch])
    if _flags(root, rel) is not None:
        tries.append(_flags(root, rel))
    for flags in tries:
        unit, errors = parse(flags)
        if unit is not None and not errors:
            break
    if unit is None:
        return rel, {'errors': errors, 'deps': [], 'files': {}}
    deps = set(covered)
    real_root = os.path.realpath(root)
    for inclusion in unit.get_includes():
        name = os.path.realpath(inclusion.include.name)
        if name.startswith(real_root + os.sep):
            deps.add(os.path.relpath(name, real_root))
    texts = {}
    for one in covered:
        with open(os.path.join(root, one), 'rb') as f:
            texts[os.path.join(root, one)] = f.read()
    found = facts_of_code.facts(unit, texts)
    files = {one: {kind: [] for kind in found} for one in covered}
    for kind, items in found.items():
        for item in items:
            one = os.path.relpath(item.pop('path'), root)
            if one in files:
                files[one][kind].append(item)
    return rel, {'errors': errors[:5], 'deps': sorted(deps), 'files': files}


def units(files):
    """The files parsed, each with the files it covers: every source file with its own
    header (Name.h beside Name.cpp), and every header that has no such source file."""
    present = set(files)
    out, covered = [], set()
    for rel in files:
        if not rel.endswith(HEADER_SUFFIXES):
            base = os.path.splitext(rel)[0]
            own = [base + s for s in HEADER_SUFFIXES if base + s in present and base + s not in covered]
            covered.update(own)
            out.append((rel, [rel] + own[:1]))
    for rel in files:
        if rel.endswith(HEADER_SUFFIXES) and rel not in covered:
            out.append((rel, [rel]))
    return out


def read(root, files, jobs=None):
    """The facts of each file of `files` (relative to root): {rel: facts}. Parses what
    the cache does not hold for the files' present contents, in parallel."""
    root = os.path.abspath(root)
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    hashes = {}

    def hash_of(rel):
        if rel not in hashes:
            try:
                hashes[rel] = _hash(os.path.join(root, rel))
            except OSError:
                hashes[rel] = None
        return hashes[rel]

    # Only the repository's own tree is kept: a fixture's small trees are read anew.
    kept = root == REPOSITORY
    store = os.path.join(CACHE, 'facts.json')
    here = os.path.dirname(os.path.abspath(__file__))
    # The facts hold while the rules that took them and the flags are the same.
    key = hashlib.sha1(json.dumps([FACTS_VERSION, _hash(os.path.join(here, 'compiled_code.py')),
                                   _hash(os.path.join(here, 'facts_of_code.py'))]).encode()).hexdigest()
    try:
        if not kept:
            raise OSError
        with open(store, encoding='utf-8') as f:
            data = json.load(f)
        cached = data['files'] if data.get('key') == key else {}
    except (OSError, ValueError, KeyError, TypeError):
        cached = {}
    facts, errors, wanted = {}, {}, []
    for rel, covered in units(files):
        entry = cached.get(rel)
        if entry and entry.get('flags') == [_derived_flags(root, rel), _flags(root, rel)] and \
                all(hash_of(dep) == h for dep, h in entry.get('dep_hashes', {}).items()) and \
                set(entry['found']['files']) == set(covered):
            facts.update(entry['found']['files'])
        else:
            wanted.append((rel, covered))
    if wanted:
        # Each file's hash is taken before anything is parsed, so that a file edited while
        # the parse runs is kept under the hash of what was read, and read anew next time.
        for rel in files:
            hash_of(rel)
        pch = _precompiled(root) if any(not r.endswith('.c') for r, _ in wanted) else None
        work = [(root, rel, covered, pch) for rel, covered in wanted]
        if len(work) > 1:
            with multiprocessing.get_context('fork').Pool(jobs or os.cpu_count()) as pool:
                done = pool.map(_facts_of, work, chunksize=1)
        else:
            done = [_facts_of(w) for w in work]
        for rel, found in done:
            facts.update(found['files'])
            if found['errors']:
                errors[rel] = found['errors']
            elif kept:
                cached[rel] = {'flags': [_derived_flags(root, rel), _flags(root, rel)], 'dep_hashes': {d: hash_of(d) for d in found['deps']},
                               'found': found}
    if wanted and kept:
        os.makedirs(CACHE, exist_ok=True)
        fd, temporary = tempfile.mkstemp(dir=CACHE, suffix='.json')
        with os.fdopen(fd, 'w', encoding='utf-8') as f:
            json.dump({'key': key, 'files': cached}, f)
        os.replace(temporary, store)
    return facts, errors


def read_or_say(root, skipped, name):
    """The facts of the product files under root (folders of `skipped` aside), and the
    lines that say each file the compiler could not read (which fails the check: what it
    calls is not known)."""
    files = product_sources(root, skipped)
    facts, errors = read(root, files)
    said = [f'{rel}: the compiler could not read it ({"; ".join(e[:2])}): {name} cannot tell what it calls'
            for rel, e in sorted(errors.items())]
    return facts, said
