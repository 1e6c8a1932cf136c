#!/usr/bin/env python3
"""Build tool of the geometry page.

  make_ggb.py ggb OUT.ggb XML   a .ggb archive holding XML as geogebra.xml (deflated,
                                with a fixed date, so the same XML gives the same bytes)
  make_ggb.py js OUT.js NAME XML  a script that sets window.NAME to the text of XML
  make_ggb.py cpp OUT.h NAME XML  a C++ header holding the .ggb archive of XML as the
                                  base64 text kNAME (wide characters)
  make_ggb.py rules OUT.js OUT.h RULES  the document rules of RULES (JSON) as the page's
                                  window.GgbRules and as the program's constants in
                                  namespace ggbrules, so both check the same
"""
import base64
import io
import json
import sys
import zipfile


def make_ggb(out, xml):
    with open(xml, 'rb') as f:
        data = f.read()
    info = zipfile.ZipInfo('geogebra.xml', date_time=(1980, 1, 1, 0, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(out, 'w') as archive:
        archive.writestr(info, data)


def make_cpp(out, name, xml):
    archive = io.BytesIO()
    make_ggb(archive, xml)
    text = base64.b64encode(archive.getvalue()).decode('ascii')
    with open(out, 'w', encoding='ascii') as f:
        f.write('#pragma once\n// Made by planiform/page/make_ggb.py from %s.\n' % xml.rsplit('/', 1)[-1])
        f.write('inline constexpr const wchar_t k%s[] = L"%s";\n' % (name, text))


def make_js(out, name, xml):
    with open(xml, encoding='utf-8') as f:
        text = f.read()
    with open(out, 'w', encoding='utf-8') as f:
        f.write('window.%s = %s;\n' % (name, json.dumps(text)))


def cpp_string(text):
    return '"%s"' % text.replace('\\', '\\\\').replace('"', '\\"')


# The table's marks ("0300-036F", ...) as pairs of code points, ascending and apart, so
# that a reader finds a code point's range by halving.
def mark_ranges(written):
    ranges = []
    for text in written:
        low, high = (int(part, 16) for part in text.split('-'))
        if low > high or high > 0x10FFFF or (ranges and low <= ranges[-1][1]):
            raise SystemExit('marks: %s is not a range above the one before' % text)
        ranges.append([low, high])
    if not ranges:
        raise SystemExit('marks: none listed')
    return ranges


def make_rules(out_js, out_h, source):
    with open(source, encoding='utf-8') as f:
        rules = json.load(f)
    rules.pop('comment', None)
    rules['marks'] = mark_ranges(rules['marks'])
    with open(out_js, 'w', encoding='utf-8') as f:
        f.write('// Made by make_ggb.py from %s.\n' % source.rsplit('/', 1)[-1])
        f.write('window.GgbRules = Object.freeze(%s);\n' % json.dumps(rules, sort_keys=True))
    names = {'fileBytes': 'kFileBytes', 'entryBytes': 'kEntryBytes', 'totalBytes': 'kTotalBytes',
             'packingRatio': 'kPackingRatio', 'inflatedBytes': 'kInflatedBytes', 'entries': 'kEntries',
             'elements': 'kElements', 'expressionChars': 'kExpressionChars', 'depth': 'kDepth'}
    lines = ['#pragma once', '// Made by planiform/page/make_ggb.py from %s.' % source.rsplit('/', 1)[-1],
             '#include <array>', '#include <utility>', '', 'namespace ggbrules {', '']
    names.update({'tags': 'kTags', 'attributes': 'kAttributes', 'tagAttributes': 'kTagAttributes',
                  'textMarks': 'kTextMarks', 'textChars': 'kTextChars', 'byteOrderMarks': 'kByteOrderMarks'})
    for key, name in names.items():
        lines.append('inline constexpr long long %s = %d;' % (name, int(rules[key])))
    lines.append('inline constexpr const char kConstructionEntry[] = %s;' % cpp_string(rules['constructionEntry']))
    entries = ', '.join(cpp_string(e) for e in rules['readEntries'])
    lines.append('inline constexpr std::array<const char*, %d> kReadEntries{%s};' % (len(rules['readEntries']), entries))
    lines.append('inline constexpr const char kElementTag[] = %s;' % cpp_string(rules['elementTag']))
    lines.append('inline constexpr const char kCommandTag[] = %s;' % cpp_string(rules['commandTag']))
    lines.append('// Case-insensitive.')
    lines.append('inline constexpr const char kDeclaration[] = %s;' % cpp_string(rules['declaration']))
    lines.append('inline constexpr const char kExpression[] = %s;' % cpp_string(rules['expression']))
    lines.append('inline constexpr const char kOtherVersion[] = %s;' % cpp_string(rules['otherVersion']))
    lines.append('inline constexpr const char kName[] = %s;' % cpp_string(rules['name']))
    lines.append('inline constexpr const char kOddTarget[] = %s;' % cpp_string(rules['oddTarget']))
    lines.append('inline constexpr const char kNamespace[] = %s;' % cpp_string(rules['namespace']))
    marks = ', '.join('{0x%X, 0x%X}' % (low, high) for low, high in rules['marks'])
    lines.append('// Ranges of code points, ascending and apart.')
    lines.append('inline constexpr std::array<std::pair<char32_t, char32_t>, %d> kMarks{{%s}};' % (len(rules['marks']), marks))
    lines += ['', '}  // namespace ggbrules', '']
    with open(out_h, 'w', encoding='ascii') as f:
        f.write('\n'.join(lines))


def main(args):
    if len(args) == 3 and args[0] == 'ggb':
        make_ggb(args[1], args[2])
    elif len(args) == 4 and args[0] == 'js':
        make_js(args[1], args[2], args[3])
    elif len(args) == 4 and args[0] == 'cpp':
        make_cpp(args[1], args[2], args[3])
    elif len(args) == 4 and args[0] == 'rules':
        make_rules(args[1], args[2], args[3])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(sys.argv[1:])
