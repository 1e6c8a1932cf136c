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
  make_ggb.py drawn FONT...       the code points the fonts draw, as the ranges of the
                                  rules' `drawn` (with fc-query)
"""
import base64
import io
import json
import re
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


# A table of ranges of code points ("0300-036F", or "0041-005A Latn" with what the range
# holds after it) as [low, high, what...], ascending and apart, so that a reader finds a
# code point's range by halving.
def code_ranges(key, written):
    ranges = []
    for text in written:
        span, *values = text.split()
        low, high = (int(part, 16) for part in span.split('-'))
        if low > high or high > 0x10FFFF or (ranges and low <= ranges[-1][1]):
            raise SystemExit('%s: %s is not a range above the one before' % (key, text))
        ranges.append([low, high] + values)
    if not ranges:
        raise SystemExit('%s: none listed' % key)
    return ranges


# The directions a range of the table may give, as the numbers both readers use.
DIRECTIONS = {'L': 1, 'R': 2, 'EN': 3, 'AN': 4, 'X': 5}


# The kinds of run a text's layout costs, each with its measured cost (textRunCosts), as
# the program's constants.
RUN_COSTS = {'drawn': 'kRunCostDrawn', 'undrawn': 'kRunCostUndrawn', 'undrawnMark': 'kRunCostUndrawnMark',
             'direction': 'kRunCostDirection'}


# The scripts' table as [low, high, set] and the sets, each the bits of its scripts (by
# the scripts' codes in order) in 32-bit words: a run keeps the scripts it shares with a
# character, a word at a time.
def script_sets(written):
    ranges = code_ranges('scripts', written)
    names = sorted({name for r in ranges for name in r[2:]})
    words = (len(names) + 31) // 32

    def bits_of(key):
        bits = [0] * words
        for name in key:
            at = names.index(name)
            bits[at // 32] |= 1 << (at % 32)
        return bits

    sets = []
    index = {}
    for r in ranges:
        if len(r) < 3:
            raise SystemExit('scripts: %s names no script' % r)
        key = tuple(sorted(set(r[2:])))
        if key not in index:
            index[key] = len(sets)
            sets.append(bits_of(key))
        r[2:] = [index[key]]
    return ranges, sets


# A pattern for the program's matcher: it writes a character as \x{XXXX} where the page
# writes \uXXXX.
def cpp_pattern(pattern):
    return re.sub(r'\\u([0-9A-Fa-f]{4})', r'\\x{\1}', pattern)


def make_rules(out_js, out_h, source):
    with open(source, encoding='utf-8') as f:
        rules = json.load(f)
    rules.pop('comment', None)
    rules['marks'] = code_ranges('marks', rules['marks'])
    rules['ignorables'] = code_ranges('ignorables', rules['ignorables'])
    rules['drawn'] = code_ranges('drawn', rules['drawn'])
    rules['separators'] = code_ranges('separators', rules['separators'])
    for r in rules['separators']:
        if len(r) != 4 or not all(value.isdigit() for value in r[2:]):
            raise SystemExit('separators: %s gives no cost left to right and right to left' % r)
        r[2:] = [int(value) for value in r[2:]]
    rules['scripts'], rules['scriptSets'] = script_sets(rules['scripts'])
    costs = rules['textRunCosts']
    if sorted(costs) != sorted(RUN_COSTS) or any(not isinstance(v, int) or v < 0 for v in costs.values()):
        raise SystemExit('textRunCosts: give %s, each a whole number of microseconds' % ', '.join(sorted(RUN_COSTS)))
    rules['directions'] = code_ranges('directions', rules['directions'])
    for r in rules['directions']:
        if len(r) != 3 or r[2] not in DIRECTIONS:
            raise SystemExit('directions: %s gives no direction of %s' % (r, sorted(DIRECTIONS)))
        r[2] = DIRECTIONS[r[2]]
    rules['directionCodes'] = DIRECTIONS
    # The name bound is written into the patterns that match names.
    longest = int(rules['nameChars'])
    if '{1,%d}' % longest not in rules['name'] or '{0,%d}' % (longest - 1) not in rules['oddTarget']:
        raise SystemExit('nameChars: name and oddTarget do not bound names to %d characters' % longest)
    with open(out_js, 'w', encoding='utf-8') as f:
        f.write('// Made by make_ggb.py from %s.\n' % source.rsplit('/', 1)[-1])
        f.write('window.GgbRules = Object.freeze(%s);\n' % json.dumps(rules, sort_keys=True))
    names = {'fileBytes': 'kFileBytes', 'entryBytes': 'kEntryBytes', 'totalBytes': 'kTotalBytes',
             'packingRatio': 'kPackingRatio', 'inflatedBytes': 'kInflatedBytes', 'entries': 'kEntries',
             'elements': 'kElements', 'expressionChars': 'kExpressionChars', 'depth': 'kDepth'}
    lines = ['#pragma once', '// Made by planiform/page/make_ggb.py from %s.' % source.rsplit('/', 1)[-1],
             '#include <array>', '#include <cstdint>', '#include <utility>', '', 'namespace ggbrules {', '']
    names.update({'tags': 'kTags', 'attributes': 'kAttributes', 'tagAttributes': 'kTagAttributes',
                  'textMarks': 'kTextMarks', 'textChars': 'kTextChars', 'byteOrderMarks': 'kByteOrderMarks',
                  'textRunBudget': 'kTextRunBudget', 'textRunPerChar': 'kTextRunPerChar', 'nameChars': 'kNameChars',
                  'namespaceChars': 'kNamespaceChars', 'referenceChars': 'kReferenceChars',
                  'declarationChars': 'kDeclarationChars'})
    for key, name in names.items():
        lines.append('inline constexpr long long %s = %d;' % (name, int(rules[key])))
    lines.append('// What a run of each kind costs to lay out (microseconds), against kTextRunBudget.')
    for key, name in RUN_COSTS.items():
        lines.append('inline constexpr long long %s = %d;' % (name, rules['textRunCosts'][key]))
    lines.append('inline constexpr const char kConstructionEntry[] = %s;' % cpp_string(rules['constructionEntry']))
    entries = ', '.join(cpp_string(e) for e in rules['readEntries'])
    lines.append('inline constexpr std::array<const char*, %d> kReadEntries{%s};' % (len(rules['readEntries']), entries))
    lines.append('inline constexpr const char kElementTag[] = %s;' % cpp_string(rules['elementTag']))
    lines.append('inline constexpr const char kCommandTag[] = %s;' % cpp_string(rules['commandTag']))
    lines.append('// Case-insensitive.')
    lines.append('inline constexpr const char kDeclaration[] = %s;' % cpp_string(rules['declaration']))
    for key in ('expression', 'otherVersion', 'otherEncoding', 'prologMark', 'name', 'oddTarget', 'namespace'):
        lines.append('inline constexpr const char k%s%s[] = %s;' % (key[0].upper(), key[1:], cpp_string(cpp_pattern(rules[key]))))
    lines.append('// Ranges of code points, ascending and apart.')
    for key, name in (('marks', 'kMarks'), ('ignorables', 'kIgnorables'), ('drawn', 'kDrawn')):
        pairs = ', '.join('{0x%X, 0x%X}' % (low, high) for low, high in rules[key])
        lines.append('inline constexpr std::array<std::pair<char32_t, char32_t>, %d> %s{{%s}};' % (len(rules[key]), name, pairs))
    lines.append('// A range of code points and what it gives: a set of kScriptSets, a direction.')
    lines.append('struct CodeRange {\n    char32_t low;\n    char32_t high;\n    int value;\n};')
    for key, name in (('scripts', 'kScripts'), ('directions', 'kDirections')):
        ranges = ', '.join('{0x%X, 0x%X, %d}' % tuple(r) for r in rules[key])
        lines.append('inline constexpr std::array<CodeRange, %d> %s{{%s}};' % (len(rules[key]), name, ranges))
    words = len(rules['scriptSets'][0])
    sets = ', '.join('{%s}' % ', '.join('0x%X' % w for w in bits) for bits in rules['scriptSets'])
    lines.append('// The scripts of each set, a bit for each.')
    lines.append('using ScriptSet = std::array<std::uint32_t, %d>;' % words)
    lines.append('inline constexpr std::array<ScriptSet, %d> kScriptSets{{%s}};' % (len(rules['scriptSets']), sets))
    lines.append('// A separator and what it costs to lay out (microseconds) in a text left to right and in one')
    lines.append('// holding anything right to left.')
    lines.append('struct Separator {\n    char32_t low;\n    char32_t high;\n    long long leftToRight;\n    long long rightToLeft;\n};')
    separators = ', '.join('{0x%X, 0x%X, %d, %d}' % tuple(r) for r in rules['separators'])
    lines.append('inline constexpr std::array<Separator, %d> kSeparators{{%s}};' % (len(rules['separators']), separators))
    for code, number in sorted(DIRECTIONS.items(), key=lambda item: item[1]):
        lines.append('inline constexpr int kDirection%s = %d;' % (code, number))
    lines += ['', '}  // namespace ggbrules', '']
    with open(out_h, 'w', encoding='ascii') as f:
        f.write('\n'.join(lines))


# The code points the fonts draw, as ranges for the rules' table (`drawn`), read from
# the fonts' character sets (fc-query).
def drawn_ranges(fonts):
    import subprocess
    codes = set()
    for font in fonts:
        charset = subprocess.run(['fc-query', '--format=%{charset}', font], check=True, capture_output=True,
                                 text=True).stdout
        for part in charset.split():
            low, _, high = part.partition('-')
            codes.update(range(int(low, 16), int(high or low, 16) + 1))
    ranges = []
    for code in sorted(codes):
        if ranges and ranges[-1][1] == code - 1:
            ranges[-1][1] = code
        else:
            ranges.append([code, code])
    texts = ['"%04X-%04X"' % (low, high) for low, high in ranges]
    for at in range(0, len(texts), 10):
        print('    ' + ', '.join(texts[at:at + 10]) + (',' if at + 10 < len(texts) else ''))


def main(args):
    if len(args) == 3 and args[0] == 'ggb':
        make_ggb(args[1], args[2])
    elif len(args) == 4 and args[0] == 'js':
        make_js(args[1], args[2], args[3])
    elif len(args) == 4 and args[0] == 'cpp':
        make_cpp(args[1], args[2], args[3])
    elif len(args) == 4 and args[0] == 'rules':
        make_rules(args[1], args[2], args[3])
    elif len(args) >= 2 and args[0] == 'drawn':
        drawn_ranges(args[1:])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(sys.argv[1:])
