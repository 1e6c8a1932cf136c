#!/usr/bin/env python3
"""Tests of scripts/regular-reads: a table of opens for reading that would wait at a FIFO
planted at the name, each the check must refuse, read as the compiler reads them; the
table of files; and the repository itself."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_cases import case_files, marked, named, run, write_tree  # noqa: E402

HEADER = '''#include <fcntl.h>
#include <stdio.h>

#include <QFile>
#include <fstream>
#include <string>

'''

# The library calls handed a path, which open it themselves.
LIBRARY_HEADER = '''#include <glib-object.h>
#include <poppler-qt6.h>
#include <tinyxml2.h>
#include <unzip.h>

#include <QBuffer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMovie>
#include <QPixmap>
#include <QSettings>
#include <filesystem>
#include <string>

'''

LIBRARY_CASES = [
    ('ImageReader', 'QSize Read(const QString& p)\n{\n    QImageReader reader(p);  // refused\n'
                    '    return reader.size();\n}\n'),
    ('ImageReaderTemporary', 'bool Read(const QString& p) { return QImageReader(p).read().isNull(); }  // refused\n'),
    ('ImageReaderFileName', 'QSize Read(const QString& p)\n{\n    QImageReader reader;\n'
                            '    reader.setFileName(p);  // refused\n    return reader.size();\n}\n'),
    ('Image', 'QImage Read(const QString& p) { return QImage(p); }  // refused\n'),
    ('ImageVariable', 'int Read(const QString& p)\n{\n    const QImage picture(p, "PNG");  // refused\n'
                      '    return picture.width();\n}\n'),
    ('ImageLoad', 'bool Read(QImage& i, const QString& p) { return i.load(p); }  // refused\n'),
    ('Pixmap', 'QPixmap Read(const QString& p) { return QPixmap(p); }  // refused\n'),
    ('Icon', 'QIcon Read(const QString& p) { return QIcon(p); }  // refused\n'),
    ('Movie', 'void Read(QMovie& m, const QString& p) { m.setFileName(p); }  // refused\n'),
    ('Settings', 'QVariant Read(const QString& p)\n{\n'
                 '    QSettings settings(p, QSettings::IniFormat);  // refused\n    return settings.value("a");\n}\n'),
    ('FileCopy', 'bool Copy(const QString& a, const QString& b) { return QFile::copy(a, b); }  // refused\n'),
    ('FileCopyMember', 'bool Copy(QFile& f, const QString& b) { return f.copy(b); }  // refused\n'),
    ('MimeContent', 'QString Kind(const QString& p) { return QMimeDatabase().mimeTypeForFile(p).name(); }  // refused\n'),
    ('Poppler', 'bool Read(const QString& p) { return Poppler::Document::load(p) != nullptr; }  // refused\n'),
    ('XmlLoad', 'bool Read(const char* p)\n{\n    tinyxml2::XMLDocument d;\n'
                '    return d.LoadFile(p) == tinyxml2::XML_SUCCESS;  // refused\n}\n'),
    ('Unzip', 'unzFile Read(const char* p) { return unzOpen64(p); }  // refused\n'),
    ('UnzipDefaultFunctions', 'unzFile Read(const char* p) { return unzOpen2_64(p, nullptr); }  // refused\n'),
    # A safe name after one the caller was handed is no safe name.
    ('SafeNameAfterAnother', 'unzFile Read(const std::string& p) { return unzOpen64((p + "/proc/self/fd/3").c_str()); }'
                             '  // refused\n'),
    ('CopyFile', 'bool Copy(const std::filesystem::path& a, const std::filesystem::path& b)\n{\n'
                 '    std::error_code ec;\n    return std::filesystem::copy_file(a, b, ec);  // refused\n}\n'),
    ('Location', 'void Read(GObject* source, const char* p)\n{\n'
                 '    g_object_set(source, "location", p, nullptr);  // refused\n}\n'),
    # What passes: the open file handed on (a device, the bytes, a FILE*, /proc/self/fd/N),
    # a resource of the program, the name alone.
    ('LibraryFine', 'bool Read(QFile& f, const std::string& xml, FILE* in, int fd, GObject* source, '
                    'zlib_filefunc64_def* own)\n{\n'
                    '    QImageReader reader(&f, "png");\n    QImage picture;\n    picture.load(&f, "PNG");\n'
                    '    const QImage icon(":/icons/pen.png");\n    QPixmap pixmap;\n'
                    '    pixmap.loadFromData(QByteArray::fromStdString(xml));\n'
                    '    tinyxml2::XMLDocument d;\n    d.Parse(xml.data(), xml.size());\n    d.LoadFile(in);\n'
                    '    const std::string self = "/proc/self/fd/" + std::to_string(fd);\n'
                    '    unzFile zip = unzOpen64(("/proc/self/fd/" + std::to_string(fd)).c_str());\n'
                    '    unzFile other = unzOpen2_64("a.zip", own);\n'
                    '    g_object_set(source, "location", ("/proc/self/fd/" + std::to_string(fd)).c_str(), nullptr);\n'
                    '    g_object_set(source, "name", xml.c_str(), nullptr);\n'
                    '    const QString kind = QMimeDatabase().mimeTypeForFile("x.png", QMimeDatabase::MatchExtension).name();\n'
                    '    const auto document = Poppler::Document::loadFromData(QByteArray::fromStdString(xml));\n'
                    '    QBuffer buffer;\n    QImageReader fromBytes(&buffer);\n'
                    '    return reader.canRead() && zip && other && !kind.isEmpty() && document && fromBytes.canRead();\n}\n'),
]

CASES = [
    ('PlainOpen', 'int Read(const char* p) { return ::open(p, O_RDONLY | O_CLOEXEC); }  // refused\n'),
    ('FlagsInAVariable', 'int Read(const char* p)\n{\n    const int flags = O_RDONLY;\n'
                         '    return ::open(p, flags);  // refused\n}\n'),
    ('OpenAt', 'int Read(int d, const char* p) { return ::openat(d, p, O_RDONLY); }  // refused\n'),
    ('Fopen', 'FILE* Read(const char* p) { return fopen(p, "rb"); }  // refused\n'),
    ('Stream', 'bool Read(const std::string& p)\n{\n    std::ifstream in(p);  // refused\n    return in.good();\n}\n'),
    ('StreamOpened', 'bool Read(const std::string& p)\n{\n    std::ifstream in;\n'
                     '    in.open(p);  // refused\n    return in.good();\n}\n'),
    ('QtFile', 'bool Read(const QString& p)\n{\n    QFile f(p);\n'
               '    return f.open(QIODevice::ReadOnly);  // refused\n}\n'),
    # What passes: without waiting, a folder, writing, reading and writing, a word only.
    ('Fine', '// ::open(p, O_RDONLY) in a comment\n'
             'int Read(const char* p, const QString& q)\n{\n'
             '    const char* text = "open(p, O_RDONLY)";\n'
             '    int a = ::open(p, O_RDONLY | O_NONBLOCK | O_CLOEXEC);\n'
             '    int b = ::open(p, O_RDONLY | O_DIRECTORY);\n'
             '    int c = ::open(p, O_RDWR);\n'
             '    FILE* w = fopen(p, "wb");\n'
             '    QFile f(q);\n    f.open(QIODevice::WriteOnly);\n'
             '    (void)text; (void)w;\n    return a + b + c;\n}\n'),
]


class RegularReadsTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='regular-reads-')
        self.addCleanup(shutil.rmtree, self.root, True)

    def test_each_open_that_would_wait_at_a_fifo_is_named_and_nothing_else(self):
        files = case_files(CASES, HEADER)
        files['cases/tests/ReadTest.cpp'] = HEADER + 'int t(const char* p) { return ::open(p, O_RDONLY); }\n'
        files['platform/Proc.cpp'] = HEADER + 'int r() { return ::open("/proc/locks", O_RDONLY); }\n'
        files['scripts/regular-reads.txt'] = \
            '# why\nplatform/Proc.cpp | ::open("/proc/locks", O_RDONLY) | a file of /proc\n'
        write_tree(self.root, files)
        code, out = run('regular-reads', '--root', self.root)
        self.assertEqual(code, 1, out)
        self.assertEqual(named(out), marked(files), out)
        self.assertIn('platform::OpenRegularFile', out)

    def test_each_library_call_that_opens_a_path_it_is_handed_is_named_and_nothing_else(self):
        files = case_files(LIBRARY_CASES, LIBRARY_HEADER)
        write_tree(self.root, files)
        code, out = run('regular-reads', '--root', self.root)
        self.assertEqual(code, 1, out)
        self.assertEqual(named(out), marked(files), out)
        self.assertIn('/proc/self/fd/N', out)

    def test_a_table_line_that_matches_nothing_is_an_error(self):
        write_tree(self.root, {'app/Fine.cpp': 'int x;\n',
                               'scripts/regular-reads.txt': 'app/Gone.cpp | open(p) | once\n'})
        code, out = run('regular-reads', '--root', self.root)
        self.assertEqual(code, 1, out)
        self.assertIn('regular-reads.txt:1: names no call of app/Gone.cpp', out)

    def test_the_repository_reads_no_file_that_could_hold_it(self):
        code, out = run('regular-reads')
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()
