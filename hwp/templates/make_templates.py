#!/usr/bin/env python3
"""Makes the writing board's document templates for HWP mode.

  make_templates.py OUT_FOLDER

writes W_200.wdt, W_400.wdt, W_1000.wdt (the essays on the 200, 400 and 1000 character
papers) and W_Temp.wdt (a new local document) into OUT_FOLDER. They are OpenDocument
text documents: the document control opens files by their content, whatever their
names, and the word processor here reads and writes this format. Each entry has a
fixed date, so the same script gives the same bytes.
"""
import os
import sys
import zipfile

MANIFEST = """<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="application/vnd.oasis.opendocument.text"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
 <manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
"""

NAMESPACES = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
              'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
              'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
              'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
              'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2"')

# name: (page width, page height, font size, landscape)
TEMPLATES = {
    "W_200.wdt": ("29.7cm", "21cm", "20pt", True),
    "W_400.wdt": ("21cm", "29.7cm", "20pt", False),
    "W_1000.wdt": ("21cm", "29.7cm", "14pt", False),
    "W_Temp.wdt": ("21cm", "29.7cm", "11pt", False),
}


def styles(width, height, size, landscape):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document-styles {NAMESPACES}>
 <office:font-face-decls>
  <style:font-face style:name="NanumGothicCoding" svg:font-family="NanumGothicCoding" style:font-pitch="fixed"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:text-properties style:font-name="NanumGothicCoding" style:font-name-asian="NanumGothicCoding"
     fo:font-size="{size}" style:font-size-asian="{size}" fo:language="ko" fo:country="KR"
     style:language-asian="ko" style:country-asian="KR"/>
  </style:default-style>
  <style:style style:name="Standard" style:family="paragraph" style:class="text"/>
 </office:styles>
 <office:automatic-styles>
  <style:page-layout style:name="Page">
   <style:page-layout-properties fo:page-width="{width}" fo:page-height="{height}"
     style:print-orientation="{'landscape' if landscape else 'portrait'}"
     fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/>
  </style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="Page"/>
 </office:master-styles>
</office:document-styles>
"""


def content():
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document-content {NAMESPACES}>
 <office:body>
  <office:text>
   <text:p text:style-name="Standard"/>
  </office:text>
 </office:body>
</office:document-content>
"""


def entry(name, compress):
    info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED if compress else zipfile.ZIP_STORED
    return info


def make(path, width, height, size, landscape):
    with zipfile.ZipFile(path, "w") as archive:
        # The type of an OpenDocument file is its first entry, stored.
        archive.writestr(entry("mimetype", False), "application/vnd.oasis.opendocument.text")
        archive.writestr(entry("META-INF/manifest.xml", True), MANIFEST)
        archive.writestr(entry("styles.xml", True), styles(width, height, size, landscape))
        archive.writestr(entry("content.xml", True), content())


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, (width, height, size, landscape) in TEMPLATES.items():
        make(os.path.join(sys.argv[1], name), width, height, size, landscape)
    return 0


if __name__ == "__main__":
    sys.exit(main())
