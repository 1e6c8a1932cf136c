"""What the source checks look for in one file's syntax tree (see compiled_code.py): the
nested event loops and their guards (scripts/nested-loops), the waits on locks between
processes (scripts/lock-waits), what is made with a mode others may use
(scripts/private-modes), the work folders (scripts/work-folders) and the opens for reading
that would wait at a FIFO (scripts/regular-reads). Each is found by the
declaration a call or a reference resolves to, never by its spelling."""
import clang.cindex as ci

from compiled_code import (FUNCTIONS, LOOPS, MASK, REFERENCES, Walk, bits, call_text, called_class, function_of,
                           qualified, text_constant, type_bases)

K = ci.CursorKind

# ---- nested event loops -------------------------------------------------------------------

# Member functions that run a nested loop, by the class they belong to (or derive from).
LOOP_METHODS = {
    'exec': ({'QEventLoop', 'QDialog', 'QMenu', 'QDrag'}, 'exec() runs a nested event loop'),
    'processEvents': ({'QCoreApplication', 'QEventLoop', 'QAbstractEventDispatcher'},
                      'processEvents runs the event loop'),
    'sendPostedEvents': ({'QCoreApplication'}, 'sendPostedEvents delivers posted events'),
}
# Static prompts of Qt that run a modal loop of their own.
MODAL_STATICS = {
    'QMessageBox': {'information', 'question', 'warning', 'critical', 'about', 'aboutQt'},
    'QInputDialog': {'getText', 'getMultiLineText', 'getItem', 'getInt', 'getDouble'},
    'QFileDialog': {'getOpenFileName', 'getOpenFileNames', 'getSaveFileName', 'getExistingDirectory',
                    'getOpenFileUrl', 'getOpenFileUrls', 'getSaveFileUrl', 'getExistingDirectoryUrl'},
    'QColorDialog': {'getColor'},
    'QFontDialog': {'getFont'},
}
# The names a loop may be asked for by name (QMetaObject::invokeMethod(object, "exec")).
LOOP_NAMES = {'exec', 'processEvents', 'sendPostedEvents', 'open'}
GUARD = 'platform::NestedWaitScope'


def loop_of(decl):
    """What a nested loop a function runs when called, or None."""
    name = decl.spelling
    if decl.kind in (K.CXX_METHOD, K.FUNCTION_TEMPLATE) and name in LOOP_METHODS:
        classes, what = LOOP_METHODS[name]
        if called_class(decl) & classes:
            return what
    if decl.kind == K.CXX_METHOD:
        parent = decl.semantic_parent.spelling if decl.semantic_parent is not None else ''
        if name in MODAL_STATICS.get(parent, ()):
            return f'{parent}::{name} runs a modal loop of its own'
        if name == 'setValue' and 'QProgressDialog' in called_class(decl):
            return 'QProgressDialog::setValue runs the event loop while the dialog is modal'
    if name.startswith('qWait') and qualified(decl).startswith('QTest::'):
        return 'a QTest wait runs the event loop'
    return None


_COVERED = set()


def place(cursor, above):
    """The file and line a finding is said at: its own, or (in a macro of another file)
    the nearest cursor around it that lies in the files read."""
    for c in (cursor,) + tuple(reversed(above)):
        location = c.location
        if location.file is not None and location.file.name in _COVERED:
            return {'path': location.file.name, 'line': location.line}
    return {'path': '', 'line': 0}


def _key(cursor):
    return (cursor.kind.value, cursor.extent.start.offset, cursor.extent.end.offset)


def _arguments(call):
    return list(call.get_arguments())


def _callee_offset(call):
    """The offset of the name a call is made through (to tell a call from a reference)."""
    for c in call.walk_preorder():
        if c.kind in (K.DECL_REF_EXPR, K.MEMBER_REF_EXPR) and c is not call:
            return c.location.offset
    return None


def nested_loops(nodes):
    guards, stack_objects, found, seen = [], [], [], set()
    for cursor, above in nodes:
        if cursor.kind != K.VAR_DECL or cursor.storage_class == ci.StorageClass.STATIC:
            continue
        f = function_of(above)
        if f is None:
            continue
        classes = type_bases(cursor.type)
        if GUARD in classes and len(above) >= 2 and above[-1].kind == K.DECL_STMT and \
                above[-2].kind == K.COMPOUND_STMT:
            guards.append((_key(above[f]), above[-2].extent.start.offset, above[-2].extent.end.offset,
                           cursor.extent.end.offset))
        if 'QWidget' in classes:
            stack_objects.append((_key(above[f]), cursor.location.line, cursor.type.spelling))
    for cursor, above in nodes:
        if cursor.kind not in REFERENCES:
            continue
        decl = cursor.referenced
        if decl is None:
            continue
        what = loop_of(decl)
        if what is None and cursor.kind == K.CALL_EXPR and qualified(decl) == 'QMetaObject::invokeMethod':
            arguments = _arguments(cursor)
            name = text_constant(arguments[1]) if len(arguments) > 1 else None
            if name in LOOP_NAMES:
                what = f'invokeMethod runs {name}(), a nested loop'
        if what is None:
            continue
        line = cursor.location.line
        if (line, what) in seen:
            continue
        seen.add((line, what))
        f = function_of(above)
        in_main = f is not None and above[f].kind == K.FUNCTION_DECL and above[f].spelling == 'main' and \
            qualified(above[f]) == 'main'
        offset = cursor.extent.start.offset
        key = _key(above[f]) if f is not None else None
        guarded = f is not None and any(g[0] == key and g[1] <= offset < g[2] and g[3] <= offset for g in guards)
        windows = [[l, t] for k, l, t in stack_objects if k == key] if guarded else []
        found.append({**place(cursor, above), 'what': what, 'main': in_main, 'guarded': guarded, 'windows': windows})
    return found


# ---- waits on locks between processes -----------------------------------------------------

LOCK_NB, LOCK_UN = 4, 8
F_SETLK, F_SETLKW, F_OFD_SETLK, F_OFD_SETLKW = 6, 7, 37, 38
F_LOCK, F_TLOCK = 1, 2
SYS_FCNTL, SYS_FLOCK = 72, 73
SHARED_SETTERS = {'pthread_mutexattr_setpshared', 'pthread_rwlockattr_setpshared', 'pthread_condattr_setpshared',
                  'pthread_barrierattr_setpshared', 'pthread_spin_init'}
QT_WAITS = {('QLockFile', 'lock'): 'QLockFile::lock() waits for ever; use platform::FlockWithin',
            ('QSystemSemaphore', 'acquire'): 'QSystemSemaphore::acquire() waits for ever; use platform::FlockWithin',
            ('QSharedMemory', 'lock'): 'QSharedMemory::lock() waits for ever on a semaphore its holder may keep; '
                                       'use platform::FlockWithin'}
SHARED = 'a lock shared between processes is kept for ever by a holder that died; use a file lock ' \
         '(platform::FlockWithin)'


def _exact(values):
    """The values when each is known whole, else None."""
    from compiled_code import MASK
    if all((ones | zeros) == MASK for ones, zeros in values):
        return [ones for ones, _ in values]
    return None


def _flock(operation):
    values = bits(operation)
    if all(ones & (LOCK_NB | LOCK_UN) for ones, _ in values):
        return None, all(ones & LOCK_NB for ones, _ in values)
    return 'flock() without LOCK_NB waits for ever; use platform::FlockWithin', False


def _fcntl(command):
    commands = _exact(bits(command))
    if commands is None:
        return 'fcntl() with a command the check cannot read (F_SETLKW waits for ever); give it as a constant', False
    if any(c in (F_SETLKW, F_OFD_SETLKW) for c in commands):
        return 'fcntl() with F_SETLKW waits for ever; use F_SETLK in steps up to a bound', False
    return None, any(c in (F_SETLK, F_OFD_SETLK) for c in commands)


SLEEPS = {'usleep', 'nanosleep', 'sleep', 'clock_nanosleep', 'poll', 'ppoll', 'select', 'pselect',
          'std::this_thread::sleep_for', 'std::this_thread::sleep_until', 'QThread::msleep', 'QThread::usleep',
          'QThread::sleep'}


def _sleeps(loop):
    """Whether a loop pauses between its rounds (it waits: a try in it is tried again
    later, not only after an interrupted call)."""
    for c in loop.walk_preorder():
        if c.kind == K.CALL_EXPR and c.referenced is not None and qualified(c.referenced) in SLEEPS:
            return True
    return False


def lock_waits(nodes):
    found, retries, callees = [], [], set()
    calls = [(c, a) for c, a in nodes if c.kind == K.CALL_EXPR and c.referenced is not None]
    for cursor, above in calls:
        decl = cursor.referenced
        name = qualified(decl)
        arguments = _arguments(cursor)
        why, tries = None, False
        if name in ('flock', 'fcntl', 'lockf', 'syscall', 'sem_wait', 'sem_init', 'sem_open') or \
                name in SHARED_SETTERS:
            callees.add(_callee_offset(cursor))
        if name == 'syscall' and arguments:
            number = _exact(bits(arguments[0]))
            if number is None:
                why = 'syscall() with a number the check cannot read; call the function itself'
            elif SYS_FLOCK in number and len(arguments) > 2:
                why, tries = _flock(arguments[2])
            elif SYS_FCNTL in number and len(arguments) > 2:
                why, tries = _fcntl(arguments[2])
        elif name == 'flock' and len(arguments) == 2:
            why, tries = _flock(arguments[1])
        elif name == 'fcntl' and len(arguments) >= 2:
            why, tries = _fcntl(arguments[1])
        elif name == 'lockf' and len(arguments) >= 2:
            commands = _exact(bits(arguments[1]))
            if commands is None or F_LOCK in commands:
                why = 'lockf() with F_LOCK waits for ever; use F_TLOCK in steps up to a bound'
            tries = commands is not None and F_TLOCK in commands
        elif name == 'sem_wait':
            why = 'sem_wait() waits for ever; use sem_timedwait'
        elif name == 'sem_open':
            why = SHARED
        elif name == 'sem_init' and len(arguments) >= 2:
            if _exact(bits(arguments[1])) != [0]:
                why = SHARED
        elif name in SHARED_SETTERS and len(arguments) >= 2:
            if _exact(bits(arguments[1])) != [0]:  # PTHREAD_PROCESS_PRIVATE
                why = SHARED
        elif decl.kind == K.CXX_METHOD:
            for (owner, method), said in QT_WAITS.items():
                if decl.spelling == method and owner in called_class(decl):
                    why = said
            if decl.spelling == 'tryLock' and 'QLockFile' in called_class(decl):
                tries = True
        if why:
            found.append({**place(cursor, above), 'why': why})
        elif tries:
            f = function_of(above)
            if f is not None and any(a.kind in LOOPS and _sleeps(a) for a in above[f + 1:]):
                retries.append({**place(cursor, above)})
    # A lock function handed on (a pointer, std::invoke) is called with what the check
    # cannot read.
    for cursor, above in nodes:
        if cursor.kind == K.DECL_REF_EXPR and cursor.referenced is not None and \
                cursor.location.offset not in callees:
            name = qualified(cursor.referenced)
            if name in ('flock', 'fcntl', 'lockf', 'sem_wait') or name in SHARED_SETTERS:
                found.append({**place(cursor, above),
                              'why': f'{name} handed on as a pointer: the check cannot read how it is called; '
                                     'call it (or platform::FlockWithin) directly'})
            elif cursor.referenced.kind == K.CXX_METHOD:
                for (owner, method), said in QT_WAITS.items():
                    if cursor.referenced.spelling == method and owner in called_class(cursor.referenced):
                        found.append({**place(cursor, above), 'why': said})
    return found, retries


# ---- modes of what is made --------------------------------------------------------------------

O_CREAT, O_TMPFILE = 0o100, 0o20200000
# Calls that make or set a mode: the index of the mode among the arguments.
MODE_AT = {'mkdir': 1, 'mkdirat': 2, 'mkfifo': 1, 'mkfifoat': 2, 'mknod': 1, 'creat': 1, 'chmod': 1, 'fchmod': 1,
           'fchmodat': 2}
OPEN_AT = {'open': (1, 2), 'open64': (1, 2), 'openat': (2, 3), 'openat64': (2, 3)}
UMASK_FOLDERS = {'std::filesystem::create_directories', 'std::filesystem::create_directory', 'QDir::mkpath',
                 'QDir::mkdir'}
CHOSEN = {'platform::FolderModeIn', 'platform::FileModeIn', 'platform::LiesInOwnFolder'}
OTHERS = 0o077
QT_OTHERS = 0x00FF  # QFileDevice's ReadGroup ... ExeOther
QT_WRITE, QT_APPEND, QT_EXISTING_ONLY = 0x2, 0x4, 0x80
# std::ios_base::openmode of libstdc++.
IOS_APP, IOS_IN, IOS_OUT, IOS_TRUNC = 0x1, 0x8, 0x10, 0x20


def _refers_to(cursor, names):
    for c in cursor.walk_preorder():
        if c.kind in REFERENCES and c.referenced is not None and qualified(c.referenced) in names:
            return True
    return False


def _mode(argument, others=OTHERS):
    """Why a mode argument may let others in, or None."""
    if _refers_to(argument, CHOSEN):
        return None
    values = bits(argument)
    if all((zeros & others) == others for _, zeros in values):
        return None
    exact = _exact(values)
    if exact is None:
        return 'gives a mode the check cannot read'
    if others == QT_OTHERS:
        return 'sets permissions others may use'
    return 'gives mode ' + ', '.join(oct(m)[2:].rjust(4, '0') for m in exact if m & others)


UMASK_CREATES = 'makes a file with the umask\'s mode (others may read it)'


def private_modes(nodes, texts):
    found = []
    for cursor, above in nodes:
        if cursor.kind != K.CALL_EXPR or cursor.referenced is None:
            continue
        decl = cursor.referenced
        name = qualified(decl)
        arguments = _arguments(cursor)
        why = None
        if name in MODE_AT and len(arguments) > MODE_AT[name]:
            why = _mode(arguments[MODE_AT[name]])
        elif name == 'platform::CreateUnderFreeName':
            why = _mode(arguments[2]) if len(arguments) > 2 else 'gives mode 0644 (its default)'
        elif name in OPEN_AT and len(arguments) > OPEN_AT[name][1]:
            flags = bits(arguments[OPEN_AT[name][0]])
            if not all(zeros & O_CREAT and (zeros & O_TMPFILE) for _, zeros in flags):
                why = _mode(arguments[OPEN_AT[name][1]])
        elif name == 'umask' and arguments:
            restores = any(c.kind == K.DECL_REF_EXPR and c.referenced is not None and
                           c.referenced.kind == K.VAR_DECL and _refers_to(c.referenced, {'umask'})
                           for c in arguments[0].walk_preorder())
            if not restores and not all((ones & OTHERS) == OTHERS for ones, _ in bits(arguments[0])):
                why = 'sets a umask that lets others in: what is made after it is theirs to read'
        elif name in UMASK_FOLDERS:
            why = 'makes a folder with the umask\'s mode'
        elif name == 'std::filesystem::permissions' and len(arguments) >= 2:
            why = _mode(arguments[1])
            if why and 'gives mode' in why:
                why = 'sets a mode others may use'
        elif decl.spelling == 'setPermissions' and called_class(decl) & {'QFile', 'QFileDevice'} and arguments:
            why = _mode(arguments[-1], QT_OTHERS)
        elif name in ('fopen', 'fopen64', 'freopen', 'fdopen') and len(arguments) >= 2 and name != 'fdopen':
            mode = text_constant(arguments[1])
            if mode is None or 'w' in mode or 'a' in mode:
                why = f'{name}() ' + UMASK_CREATES
        elif decl.kind in (K.CONSTRUCTOR, K.CXX_METHOD) and arguments and \
                (decl.kind == K.CONSTRUCTOR or decl.spelling == 'open'):
            classes = called_class(decl)
            if 'std::basic_ofstream' in classes:
                why = 'an output stream ' + UMASK_CREATES
            elif 'std::basic_fstream' in classes and len(arguments) >= 2:
                for ones, zeros in bits(arguments[1]):
                    if not zeros & IOS_OUT and (ones & (IOS_TRUNC | IOS_APP) or not ones & IOS_IN):
                        why = 'a file stream ' + UMASK_CREATES
            elif decl.spelling == 'open' and classes & {'QFile', 'QSaveFile'} and \
                    not classes & {'QTemporaryFile'}:
                first = list(decl.get_arguments())[0].type.get_canonical().spelling if \
                    list(decl.get_arguments()) else ''
                if 'OpenMode' in first or 'QFlags' in first or 'OpenModeFlag' in first:
                    creates = any(not (zeros & QT_WRITE and zeros & QT_APPEND) and not ones & QT_EXISTING_ONLY
                                  for ones, zeros in bits(arguments[0]))
                    if creates and len(arguments) >= 2:
                        why = _mode(arguments[1], QT_OTHERS)
                    elif creates:
                        why = f'{decl.semantic_parent.spelling}::open ' + UMASK_CREATES
        if why:
            found.append({**place(cursor, above), 'text': call_text(cursor, texts.get(cursor.location.file.name
                                                                      if cursor.location.file else '', b'')),
                          'why': why})
    return found


# ---- work folders -------------------------------------------------------------------------

TEMP_PLACES = {'std::filesystem::temp_directory_path', 'QDir::tempPath', 'QDir::temp', 'g_get_tmp_dir'}
MAKES_FOLDER = {'mkdir': 0, 'mkdirat': 1, 'std::filesystem::create_directories': 0,
                'std::filesystem::create_directory': 0, 'QDir::mkpath': 0, 'QDir::mkdir': 0}


def _temporary_place(cursor, depth=0):
    """Whether an expression names a place among the temporary files: the system's
    temporary folder, TMPDIR, a "/tmp" name or a "XXXXXX" pattern, also through the
    variables it is built from."""
    for c in cursor.walk_preorder():
        if c.kind in REFERENCES and c.referenced is not None:
            decl = c.referenced
            if qualified(decl) in TEMP_PLACES:
                return True
            if decl.kind == K.ENUM_CONSTANT_DECL and decl.spelling == 'TempLocation':
                return True
            if depth < 3 and decl.kind in (K.VAR_DECL,) and decl.location.file is not None and \
                    decl.location.file.name == cursor.location.file.name and _temporary_place(decl, depth + 1):
                return True
        if c.kind == K.STRING_LITERAL:
            literal = c.spelling
            if 'XXXXXX' in literal or literal.startswith(('"/tmp', '"/var/tmp', 'R"(/tmp')) or 'TMPDIR' in literal:
                return True
    return False


def work_folders(nodes):
    found = []
    for cursor, above in nodes:
        if cursor.kind != K.CALL_EXPR or cursor.referenced is None:
            continue
        decl = cursor.referenced
        name = qualified(decl)
        arguments = _arguments(cursor)
        what = None
        if name in ('mkdtemp', 'mkdtemps'):
            what = f'{name}() makes a work folder'
        elif decl.kind == K.CONSTRUCTOR and 'QTemporaryDir' in called_class(decl):
            what = 'a QTemporaryDir is a work folder'
        elif name in MAKES_FOLDER:
            at = MAKES_FOLDER[name]
            # A QDir's own folder counts too (QDir(temp).mkpath(name)).
            target = cursor if decl.kind == K.CXX_METHOD else arguments[at] if len(arguments) > at else None
            if target is not None and _temporary_place(target):
                what = f'{decl.spelling}() makes a folder among the temporary files'
        if what:
            found.append({**place(cursor, above), 'what': what})
    return found


# ---- reads that wait on what lies at a name -------------------------------------------------

O_ACCMODE, O_NONBLOCK, O_DIRECTORY, O_PATH = 0o3, 0o4000, 0o200000, 0o10000000
READ_FLAGS_AT = {'open': 1, 'open64': 1, 'openat': 2, 'openat64': 2}
QT_READ = 0x1
WAITS_AT_A_FIFO = 'waits for ever at a FIFO planted at the name; open with platform::OpenRegularFile ' \
                  '(platform/RegularFile.h), which never waits and reads only a regular file'


# Library calls handed a path that open it for reading themselves, each blocking: by the
# class (or what it derives from) and the member called (None: a constructor), with the
# kind of its path parameter among the declaration's own ('QString': a QString, 'char': a
# C text). A call of another overload (a QIODevice, a FILE*, an open descriptor) is what
# the programs do instead.
PATH_MEMBERS = {
    ('QImageReader', None): 'QString', ('QImageReader', 'setFileName'): 'QString',
    ('QImage', None): 'QString', ('QImage', 'load'): 'QString',
    ('QPixmap', None): 'QString', ('QPixmap', 'load'): 'QString',
    ('QBitmap', None): 'QString',
    ('QIcon', None): 'QString', ('QIcon', 'addFile'): 'QString',
    ('QMovie', None): 'QString', ('QMovie', 'setFileName'): 'QString',
    ('QSettings', None): '',
    ('QFile', 'copy'): '',
    ('QFontDatabase', 'addApplicationFont'): 'QString',
    ('QSvgRenderer', None): 'QString', ('QSvgRenderer', 'load'): 'QString',
    ('QPdfDocument', 'load'): 'QString',
    ('Poppler::Document', 'load'): 'QString',
    ('tinyxml2::XMLDocument', 'LoadFile'): 'char',
}
# Free functions handed a path that they open for reading, blocking.
PATH_FUNCTIONS = {'std::filesystem::copy_file', 'std::filesystem::copy', 'unzOpen', 'unzOpen64',
                  'gdk_pixbuf_new_from_file', 'xmlReadFile', 'xmlParseFile'}
# A descriptor the program opened (OpenRegularFile) handed on by its name in /proc, and a
# resource compiled into the program: nothing can be planted there.
SAFE_PATHS = ('/proc/self/fd/', ':/', 'qrc:/')
LIBRARY_WAITS = 'opens the path it is handed for reading, which waits for ever at a FIFO planted there; open ' \
                'it with platform::OpenRegularFile (platform/RegularFile.h) or platform::OpenRegularForReading ' \
                '(platform/ui/RegularQFile.h) and hand on the open file (a QIODevice, the bytes, /proc/self/fd/N)'
QT_MATCH_EXTENSION = 0x1  # QMimeDatabase::MatchExtension: the name alone, the file not read


def _safe_path(argument):
    """Whether a path argument starts with a name nothing can be planted at: its first
    value (the functions it goes through aside) is a text of SAFE_PATHS."""
    for c in argument.walk_preorder():
        if c.kind == K.STRING_LITERAL:
            literal = c.spelling
            return (literal[literal.find('"') + 1:] if '"' in literal else literal).startswith(SAFE_PATHS)
        if c.kind in (K.DECL_REF_EXPR, K.MEMBER_REF_EXPR) and c.referenced is not None and \
                c.referenced.kind in (K.VAR_DECL, K.PARM_DECL, K.FIELD_DECL):
            return False
    return False


def _path_parameter(decl, kind):
    """The index of the path parameter of a declaration (its first of `kind`), or None."""
    for i, parameter in enumerate(decl.get_arguments()):
        spelling = parameter.type.get_canonical().spelling
        if kind == 'QString' and 'QString' in spelling and 'QStringList' not in spelling:
            return i
        if kind == 'char' and 'char' in spelling and '*' in spelling:
            return i
    return None


def _library_read(cursor, decl, name, arguments):
    """Why a library call handed a path would wait at a FIFO there, or None."""
    member = None
    if decl.kind in (K.CONSTRUCTOR, K.CXX_METHOD, K.FUNCTION_TEMPLATE) and decl.semantic_parent is not None:
        classes = called_class(decl)
        method = None if decl.kind == K.CONSTRUCTOR else decl.spelling
        for (owner, called), kind in PATH_MEMBERS.items():
            if called == method and owner in classes:
                member = (owner, called, kind)
                break
    if member is not None:
        owner, called, kind = member
        label = f'{owner}({"path" if kind else "..."})' if called is None else f'{owner}::{called}'
        if not kind:
            if owner == 'QSettings' and called is None and not arguments:
                return f'{label} reads the settings file of the account ' + LIBRARY_WAITS
            return f'{label} ' + LIBRARY_WAITS if not any(_safe_path(a) for a in arguments) else None
        at = _path_parameter(decl, kind)
        if at is None or at >= len(arguments) or _safe_path(arguments[at]):
            return None
        return f'{label} ' + LIBRARY_WAITS
    if name in PATH_FUNCTIONS:
        return None if arguments and _safe_path(arguments[0]) else f'{name}() ' + LIBRARY_WAITS
    if name in ('unzOpen2', 'unzOpen2_64') and len(arguments) >= 2:
        # With no file functions of the caller's, minizip opens the path with fopen.
        none = any(c.kind == K.CXX_NULL_PTR_LITERAL_EXPR for c in arguments[1].walk_preorder()) or \
            bits(arguments[1]) == [(0, MASK)]
        if none and not _safe_path(arguments[0]):
            return f'{name}() without file functions of its own ' + LIBRARY_WAITS
        return None
    if name == 'g_object_set':
        # A GStreamer source's "location": the element opens the file itself, blocking.
        for i, argument in enumerate(arguments[1:-1], 1):
            if text_constant(argument) == 'location' and not _safe_path(arguments[i + 1]):
                return 'a "location" handed to an element ' + LIBRARY_WAITS
        return None
    if decl.spelling == 'mimeTypeForFile' and 'QMimeDatabase' in called_class(decl) and arguments:
        first = list(decl.get_arguments())
        if first and 'QString' in first[0].type.get_canonical().spelling:
            modes = bits(arguments[1]) if len(arguments) > 1 else [(0, MASK)]
            if not all(ones & QT_MATCH_EXTENSION and not ones & ~QT_MATCH_EXTENSION & 0x3 for ones, _ in modes):
                return 'QMimeDatabase::mimeTypeForFile (its content read) ' + LIBRARY_WAITS
    return None


def regular_reads(nodes):
    """Opens for reading that wait on whatever lies at the name: open(2) read-only
    without O_NONBLOCK (nor a folder or a path alone), fopen for reading, an input
    stream, QFile opened read-only, and a library call handed a path that it opens so
    (PATH_MEMBERS, PATH_FUNCTIONS). A FIFO there holds such an open until a writer comes."""
    found = []
    for cursor, above in nodes:
        if cursor.kind != K.CALL_EXPR or cursor.referenced is None:
            continue
        decl = cursor.referenced
        name = qualified(decl)
        arguments = _arguments(cursor)
        why = None
        if name in READ_FLAGS_AT and len(arguments) > READ_FLAGS_AT[name]:
            for ones, zeros in bits(arguments[READ_FLAGS_AT[name]]):
                if (zeros & O_ACCMODE) == O_ACCMODE and not ones & (O_NONBLOCK | O_DIRECTORY | O_PATH):
                    why = f'{name}() for reading ' + WAITS_AT_A_FIFO
        elif name in ('fopen', 'fopen64') and len(arguments) >= 2:
            mode = text_constant(arguments[1])
            if mode is not None and mode.startswith('r') and '+' not in mode:
                why = f'{name}() for reading ' + WAITS_AT_A_FIFO
        elif decl.kind in (K.CONSTRUCTOR, K.CXX_METHOD) and arguments and \
                (decl.kind == K.CONSTRUCTOR or decl.spelling == 'open'):
            classes = called_class(decl)
            if 'std::basic_ifstream' in classes:
                why = 'an input stream ' + WAITS_AT_A_FIFO
            elif decl.spelling == 'open' and 'QFile' in classes and not classes & {'QTemporaryFile', 'QSaveFile'}:
                params = list(decl.get_arguments())
                first = params[0].type.get_canonical().spelling if params else ''
                if len(params) == 1 and ('OpenMode' in first or 'QFlags' in first):
                    if any(ones & QT_READ and (zeros & QT_WRITE) for ones, zeros in bits(arguments[0])):
                        why = 'QFile::open for reading ' + WAITS_AT_A_FIFO
        if why is None:
            why = _library_read(cursor, decl, name, arguments)
        if why:
            found.append({**place(cursor, above), 'text': call_text(cursor, texts_of(cursor)), 'why': why})
    return found


def facts(unit, texts):
    """The findings of each check in the files `texts` maps (path: text), each with
    the path of the file it lies in."""
    _COVERED.clear()
    _COVERED.update(texts)
    nodes = Walk(unit, texts).nodes()
    locks, retries = lock_waits(nodes)
    _TEXTS.clear()
    _TEXTS.update(texts)
    return {'loops': nested_loops(nodes), 'locks': locks, 'lock_retries': retries,
            'modes': private_modes(nodes, texts), 'folders': work_folders(nodes), 'reads': regular_reads(nodes)}


_TEXTS = {}


def texts_of(cursor):
    return _TEXTS.get(cursor.location.file.name if cursor.location.file else '', b'')
