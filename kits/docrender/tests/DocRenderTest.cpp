#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QColor>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "kits/docrender/BoundedRun.h"
#include "kits/docrender/DocRender.h"
#include "kits/docrender/OfficeBox.h"
#include "kits/docrender/OfficeInput.h"
#include "kits/docrender/OfficeProfile.h"
#include "platform/InstallFiles.h"
#include "testing/FakeOffice.h"
#include "testing/NoiseDocument.h"
#include "testing/PdfFixture.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;
using namespace docrender;

namespace {

// A flat text document of `pages` pages, one line each.
std::string PagesText(int pages)
{
    std::string text =
        R"(<?xml version="1.0" encoding="UTF-8"?><office:document )"
        R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
        R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
        R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
        R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" )"
        R"(office:mimetype="application/vnd.oasis.opendocument.text"><office:automatic-styles>)"
        R"(<style:style style:name="next" style:family="paragraph"><style:paragraph-properties )"
        R"(fo:break-before="page"/></style:style></office:automatic-styles><office:body><office:text>)";
    for (int p = 1; p <= pages; ++p)
        text += std::string(p > 1 ? R"(<text:p text:style-name="next">)" : "<text:p>") + "Page " +
                std::to_string(p) + "</text:p>";
    return text + "</office:text></office:body></office:document>";
}

// A web server on 127.0.0.1 that notes the first line of every request, whatever its
// method, in the file its first argument names, and answers a GET with the picture its
// second names. It prints its port.
constexpr const char* kCountingServer = R"(
import socketserver, sys
log, picture = sys.argv[1], open(sys.argv[2], 'rb').read()
class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        line = self.rfile.readline().decode('latin-1').strip()
        if not line:
            return
        while self.rfile.readline() not in (b'\r\n', b'\n', b''):
            pass
        with open(log, 'a') as f:
            f.write(line + '\n')
        body = picture if line.startswith('GET ') else b''
        self.wfile.write(b'HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: %d\r\n\r\n' % len(picture) + body)
class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
server = Server(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

// Writes a .docx (its first argument) whose one picture is linked, not held: the
// relationship's target is the second argument.
constexpr const char* kLinkedDocx = R"(
import sys, zipfile
path, url = sys.argv[1], sys.argv[2]
W = 'http://schemas.openxmlformats.org/'
with zipfile.ZipFile(path, 'w') as z:
    z.writestr('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="' + W + 'package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    z.writestr('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + W + 'package/2006/relationships"><Relationship Id="rId1" Type="' + W + 'officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    z.writestr('word/_rels/document.xml.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + W + 'package/2006/relationships"><Relationship Id="rId5" Type="' + W + 'officeDocument/2006/relationships/image" Target="' + url + '" TargetMode="External"/></Relationships>')
    z.writestr('word/document.xml', '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="' + W + 'wordprocessingml/2006/main" xmlns:r="' + W + 'officeDocument/2006/relationships" xmlns:wp="' + W + 'drawingml/2006/wordprocessingDrawing" xmlns:a="' + W + 'drawingml/2006/main" xmlns:pic="' + W + 'drawingml/2006/picture"><w:body><w:p><w:r><w:t>Linked picture</w:t></w:r><w:r><w:drawing><wp:inline><wp:extent cx="2160000" cy="2160000"/><wp:docPr id="1" name="p"/><a:graphic><a:graphicData uri="' + W + 'drawingml/2006/picture"><pic:pic><pic:nvPicPr><pic:cNvPr id="1" name="p"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:link="rId5"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2160000" cy="2160000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p></w:body></w:document>')
)";

// Writes the documents whose links no profile setting reaches into the folder its first
// argument names, each with a picture of `red` (a file: URL, second argument) and one
// served over http (third), and a spreadsheet cell that reads the book at the fourth and
// fifth (a file: URL and an http one): an SVG with a prefixed root and a compressed one;
// a presentation whose slide background and shape fill are linked pictures; a workbook
// whose cells are INDIRECT references into another book; and their honest twins.
constexpr const char* kLinkedFixtures = R"PY(
import gzip, sys, zipfile
out, red, http, bookFile, bookHttp = sys.argv[1:6]
def svg(prefix, href):
    p = prefix + ':' if prefix else ''
    ns = 'xmlns:%s="http://www.w3.org/2000/svg"' % prefix if prefix else 'xmlns="http://www.w3.org/2000/svg"'
    image = '<%simage xlink:href="%s" x="0" y="0" width="300" height="300"/>' % (p, href) if href else ''
    return ('<?xml version="1.0"?><%ssvg %s xmlns:xlink="http://www.w3.org/1999/xlink" width="400" height="400">'
            '%s<%stext x="10" y="390">A lesson</%stext></%ssvg>' % (p, ns, image, p, p, p))
open(out + '/prefixed-svg', 'w').write(svg('svg', red) )
open(out + '/prefixed-svg-http', 'w').write(svg('svg', http))
open(out + '/prefixed-svg-honest', 'w').write(svg('svg', ''))
open(out + '/gzip-svg', 'wb').write(gzip.compress(svg('', red).encode()))
open(out + '/gzip-svg-http', 'wb').write(gzip.compress(svg('', http).encode()))
open(out + '/gzip-svg-honest', 'wb').write(gzip.compress(svg('', '').encode()))
O = 'http://schemas.openxmlformats.org/'
REL = O + 'package/2006/relationships'
DOC = O + 'officeDocument/2006/relationships'
def pptx(path, background, fill):
    rels = ''
    if background:
        rels += '<Relationship Id="rId7" Type="' + DOC + '/image" Target="' + background + '" TargetMode="External"/>'
    if fill:
        rels += '<Relationship Id="rId8" Type="' + DOC + '/image" Target="' + fill + '" TargetMode="External"/>'
    rels += '<Relationship Id="rId1" Type="' + DOC + '/slideLayout" Target="../slideLayouts/slideLayout1.xml"/>'
    bg = ('<p:bg><p:bgPr><a:blipFill><a:blip r:link="rId7"/><a:stretch><a:fillRect/></a:stretch></a:blipFill>'
          '<a:effectLst/></p:bgPr></p:bg>') if background else ''
    fillXml = ('<a:blipFill><a:blip r:link="rId8"/><a:stretch><a:fillRect/></a:stretch></a:blipFill>' if fill
               else '<a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill>')
    ns = 'xmlns:a="' + O + 'drawingml/2006/main" xmlns:r="' + DOC + '" xmlns:p="' + O + 'presentationml/2006/main"'
    sp = ('<p:sp><p:nvSpPr><p:cNvPr id="2" name="Box"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>'
          '<a:off x="914400" y="914400"/><a:ext cx="4572000" cy="3429000"/></a:xfrm><a:prstGeom prst="rect">'
          '<a:avLst/></a:prstGeom>' + fillXml + '</p:spPr><p:txBody><a:bodyPr/><a:p><a:r><a:rPr lang="en-US"/>'
          '<a:t>A lesson</a:t></a:r></a:p></p:txBody></p:sp>')
    tree = ('<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>')
    with zipfile.ZipFile(path, 'w') as z:
        z.writestr('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="' + O + 'package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/ppt/presentation.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"/><Override PartName="/ppt/slides/slide1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/><Override PartName="/ppt/slideLayouts/slideLayout1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml"/><Override PartName="/ppt/slideMasters/slideMaster1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml"/></Types>')
        z.writestr('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + REL + '"><Relationship Id="rId1" Type="' + DOC + '/officeDocument" Target="ppt/presentation.xml"/></Relationships>')
        z.writestr('ppt/presentation.xml', '<?xml version="1.0" encoding="UTF-8"?><p:presentation ' + ns + '><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst><p:sldIdLst><p:sldId id="256" r:id="rId2"/></p:sldIdLst><p:sldSz cx="9144000" cy="6858000"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>')
        z.writestr('ppt/_rels/presentation.xml.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + REL + '"><Relationship Id="rId1" Type="' + DOC + '/slideMaster" Target="slideMasters/slideMaster1.xml"/><Relationship Id="rId2" Type="' + DOC + '/slide" Target="slides/slide1.xml"/></Relationships>')
        z.writestr('ppt/slideMasters/slideMaster1.xml', '<?xml version="1.0" encoding="UTF-8"?><p:sldMaster ' + ns + '><p:cSld><p:spTree>' + tree + '</p:spTree></p:cSld><p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/><p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>')
        z.writestr('ppt/slideMasters/_rels/slideMaster1.xml.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + REL + '"><Relationship Id="rId1" Type="' + DOC + '/slideLayout" Target="../slideLayouts/slideLayout1.xml"/></Relationships>')
        z.writestr('ppt/slideLayouts/slideLayout1.xml', '<?xml version="1.0" encoding="UTF-8"?><p:sldLayout ' + ns + '><p:cSld><p:spTree>' + tree + '</p:spTree></p:cSld></p:sldLayout>')
        z.writestr('ppt/slideLayouts/_rels/slideLayout1.xml.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + REL + '"><Relationship Id="rId1" Type="' + DOC + '/slideMaster" Target="../slideMasters/slideMaster1.xml"/></Relationships>')
        z.writestr('ppt/slides/slide1.xml', '<?xml version="1.0" encoding="UTF-8"?><p:sld ' + ns + '><p:cSld>' + bg + '<p:spTree>' + tree + sp + '</p:spTree></p:cSld></p:sld>')
        z.writestr('ppt/slides/_rels/slide1.xml.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + REL + '">' + rels + '</Relationships>')
pptx(out + '/fill-slides', red, http)
pptx(out + '/fill-slides-honest', '', '')
def xlsx(path, refs):
    rows = ''
    for i, f in enumerate(refs):
        if f.startswith('INDIRECT'):
            cell = '<c r="A%d" t="str"><f>%s</f></c>' % (i + 1, f.replace('&', '&amp;').replace('"', '&quot;').replace('<', '&lt;'))
        else:
            cell = '<c r="A%d" t="inlineStr"><is><t>%s</t></is></c>' % (i + 1, f)
        rows += '<row r="%d">%s</row>' % (i + 1, cell)
    with zipfile.ZipFile(path, 'w') as z:
        z.writestr('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="' + O + 'package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')
        z.writestr('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + REL + '"><Relationship Id="rId1" Type="' + DOC + '/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr('xl/workbook.xml', '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="' + O + 'spreadsheetml/2006/main" xmlns:r="' + DOC + '"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets><calcPr fullCalcOnLoad="1"/></workbook>')
        z.writestr('xl/_rels/workbook.xml.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + REL + '"><Relationship Id="rId1" Type="' + DOC + '/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
        z.writestr('xl/worksheets/sheet1.xml', '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="' + O + 'spreadsheetml/2006/main"><sheetData>' + rows + '</sheetData></worksheet>')
xlsx(out + '/indirect-file', ["INDIRECT(\"'" + bookFile + "'#$Sheet1.A1\")", 'A lesson'])
xlsx(out + '/indirect-http', ["INDIRECT(\"'" + bookHttp + "'#$Sheet1.A1\")", 'A lesson'])
xlsx(out + '/indirect-honest', ['A lesson'])
)PY";

constexpr const char* kOdfNames =
    R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
    R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
    R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" )"
    R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" )"
    R"(xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0" xmlns:ooo="http://openoffice.org/2004/office" )"
    R"(office:version="1.3")";

// A flat text document whose one picture is linked to `url`.
std::string LinkedText(const std::string& url)
{
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document )") + kOdfNames +
           R"( office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text><text:p>Linked )"
           R"(picture<draw:frame draw:name="p" text:anchor-type="as-char" svg:width="6cm" svg:height="6cm">)"
           R"(<draw:image xlink:href=")" + url +
           R"(" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/></draw:frame></text:p>)"
           R"(</office:text></office:body></office:document>)";
}

// A flat presentation whose one slide shows a picture linked to `url`.
std::string LinkedSlides(const std::string& url)
{
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document )") + kOdfNames +
           R"( office:mimetype="application/vnd.oasis.opendocument.presentation"><office:body><office:presentation>)"
           R"(<draw:page draw:name="s1"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="8cm" svg:height="8cm">)"
           R"(<draw:image xlink:href=")" + url +
           R"(" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/></draw:frame></draw:page>)"
           R"(</office:presentation></office:body></office:document>)";
}

// A flat text document whose Basic macro, bound to the document's load, writes `marker`.
std::string LoadMacroText(const std::string& marker)
{
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document )") + kOdfNames +
           R"( office:mimetype="application/vnd.oasis.opendocument.text"><office:scripts>)"
           R"(<office:script script:language="ooo:Basic"><ooo:libraries><ooo:library-embedded ooo:name="Standard">)"
           R"(<ooo:module ooo:name="Module1"><ooo:source-code>Sub Main
 Open ")" + marker + R"(" For Output As #1
 Print #1, "ran"
 Close #1
End Sub
</ooo:source-code></ooo:module></ooo:library-embedded></ooo:libraries></office:script>)"
           R"(<office:event-listeners><script:event-listener script:language="ooo:script" script:event-name="dom:load" )"
           R"(xlink:href="vnd.sun.star.script:Standard.Module1.Main?language=Basic&amp;location=document" )"
           R"(xlink:type="simple"/></office:event-listeners></office:scripts><office:body><office:text>)"
           R"(<text:p>A document with a load macro</text:p></office:text></office:body></office:document>)";
}

// A flat text document whose page, paragraph and table cell backgrounds are pictures
// at `page`, `paragraph` and `cell` (none where empty): no link setting reaches them.
std::string BackgroundText(const std::string& page, const std::string& paragraph, const std::string& cell)
{
    const auto image = [](const std::string& url) {
        return url.empty() ? std::string()
                           : R"(<style:background-image xlink:href=")" + url +
                                 R"(" xlink:type="simple" xlink:actuate="onLoad" style:repeat="stretch"/>)";
    };
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document )") + kOdfNames +
           R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
           R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
           R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" )"
           R"(office:mimetype="application/vnd.oasis.opendocument.text"><office:automatic-styles>)"
           R"(<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" )"
           R"(fo:page-height="29.7cm">)" + image(page) +
           R"(</style:page-layout-properties></style:page-layout><style:style style:name="P1" )"
           R"(style:family="paragraph"><style:paragraph-properties>)" + image(paragraph) +
           R"(</style:paragraph-properties></style:style><style:style style:name="C1" style:family="table-cell">)"
           R"(<style:table-cell-properties>)" + image(cell) +
           R"(</style:table-cell-properties></style:style></office:automatic-styles><office:master-styles>)"
           R"(<style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>)"
           R"(<office:body><office:text><text:p text:style-name="P1">A lesson</text:p><table:table )"
           R"(table:name="T"><table:table-column/><table:table-row><table:table-cell table:style-name="C1">)"
           R"(<text:p>A cell</text:p></table:table-cell></table:table-row></table:table></office:text>)"
           R"(</office:body></office:document>)";
}

// A flat presentation whose slide background and one shape are filled with the picture
// at `url` (a plain white fill where empty).
std::string FillSlides(const std::string& url)
{
    const std::string fill = url.empty() ? R"(draw:fill="solid" draw:fill-color="#ffffff")"
                                         : R"(draw:fill="bitmap" draw:fill-image-name="pic")";
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document )") + kOdfNames +
           R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
           R"(xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" )"
           R"(office:mimetype="application/vnd.oasis.opendocument.presentation"><office:styles>)" +
           (url.empty() ? std::string()
                        : R"(<draw:fill-image draw:name="pic" xlink:href=")" + url +
                              R"(" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/>)") +
           R"(</office:styles><office:automatic-styles><style:style style:name="dp1" style:family="drawing-page">)"
           R"(<style:drawing-page-properties )" + fill +
           R"(/></style:style><style:style style:name="gr1" style:family="graphic"><style:graphic-properties )" +
           fill +
           R"(/></style:style></office:automatic-styles><office:body><office:presentation><draw:page )"
           R"(draw:name="s1" draw:style-name="dp1"><draw:custom-shape draw:style-name="gr1" svg:x="2cm" )"
           R"(svg:y="2cm" svg:width="10cm" svg:height="8cm"><text:p>A lesson</text:p><draw:enhanced-geometry )"
           R"(draw:type="rectangle"/></draw:custom-shape></draw:page></office:presentation></office:body>)"
           R"(</office:document>)";
}

// The text of a PDF file, as pdftotext reads it.
std::string PdfText(const std::string& pdf)
{
    QProcess text;
    text.start("/usr/bin/pdftotext", {QString::fromStdString(pdf), "-"});
    text.waitForFinished(60000);
    return text.readAllStandardOutput().toStdString();
}

// An RTF lesson of two pages whose one field, without a cached result, is an
// INCLUDEPICTURE of `target`.
std::string FieldRtf(const std::string& target)
{
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 A picture from a field:\\par "
           "{\\field{\\*\\fldinst INCLUDEPICTURE \"" +
           target + "\" \\\\* MERGEFORMAT}{\\fldrslt }}\\par\\page Page two.\\par }";
}

// An honest RTF lesson of two pages, its page number a field as a word processor writes it.
constexpr const char* kLessonRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 {\\b Lesson} one, page "
    "{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1  PAGE }}{\\fldrslt 1}}."
    "\\par\\page Page two.\\par }";

// Pixels of the first page of `pdf` (drawn at 48 dpi) that are clearly red and clearly
// blue; {-1, -1} when it cannot be drawn.
std::pair<int, int> RedAndBluePixels(const std::string& pdf)
{
    std::pair<int, int> counted{-1, -1};
    RenderOptions options;
    options.dpiX = options.dpiY = 48;
    options.last = 0;
    RenderPdfPages(pdf, options, [&counted](int, const QImage& page) {
        if (page.isNull())
            return false;
        const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
        counted = {0, 0};
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x) {
                const QRgb c = rgb.pixel(x, y);
                counted.first += qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
                counted.second += qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
            }
        return true;
    });
    return counted;
}

}  // namespace

TEST(OfficeRun, OneStartConvertsTheBatchKeepsSameNamesApartAndFailsUnreadableInputs)
{
    TestFolder t;
    fs::create_directories(t / "a");
    fs::create_directories(t / "b");
    fs::create_directories(t / "temp");
    setenv("VARSK_TEMP", (t / "temp").c_str(), 1);
    TestFolder::Write(t / "a" / "doc.fodt", PagesText(3));
    TestFolder::Write(t / "b" / "doc.fodt", PagesText(1));
    TestFolder::Write(t / "bad.hwp", std::string("not a document \x01\x02\x03", 19));

    const auto result = ConvertDocuments({{(t / "a" / "doc.fodt").string(), (t / "a.pdf").string()},
                                          {(t / "b" / "doc.fodt").string(), (t / "b.pdf").string()},
                                          {(t / "bad.hwp").string(), (t / "bad.pdf").string()},
                                          {(t / "missing.doc").string(), (t / "missing.pdf").string()}});
    unsetenv("VARSK_TEMP");
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.converted, (std::vector<bool>{true, true, false, false}));
    EXPECT_FALSE(result.AllConverted());
    EXPECT_EQ(PdfPageCount((t / "a.pdf").string()), 3);
    EXPECT_EQ(PdfPageCount((t / "b.pdf").string()), 1);
    EXPECT_FALSE(fs::exists(t / "bad.pdf"));
    EXPECT_FALSE(fs::exists(t / "missing.pdf"));
    // Only the process's profile template stays (a copy of this run's set-up profile).
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(t / "temp"))
        left.push_back(e.path().filename().string());
    ASSERT_EQ(left.size(), 1u) << "the run's profile and staging folder are removed";
    EXPECT_EQ(left[0].rfind("docrender-profile-", 0), 0u) << left[0];
    EXPECT_TRUE(fs::is_directory(t / "temp" / left[0] / "profile" / "user"));
}

// A document's links are not followed when it becomes pages: a picture linked over http
// is not fetched (no request of any method reaches the server) and a picture linked
// from this computer's files is not on the page, in a .docx, a text document saved as
// .doc, a presentation saved as .ppt and the same saved as .hwp, and an RTF lesson's
// INCLUDEPICTURE field without a cached result (a path, a file: URL, an http URL); a
// macro bound to a document's load writes nothing; every such document still makes its
// page, and an honest RTF lesson its two. HTML, which LibreOffice imports by content
// whatever the name (its body background and style sheets are read and fetched, and no
// setting stops that), is no format that is converted: it is refused under every name,
// honest or not, and nothing of it is read; but a .txt file is read as plain text, its
// markup and all, and still makes its page.
TEST(OfficeRun, ADocumentsLinksAreNotFollowedNorItsMacrosRunAndItsPagesAreMade)
{
    TestFolder t;
    fs::create_directories(t / "temp");
    setenv("VARSK_TEMP", (t / "temp").c_str(), 1);
    QImage blue(200, 200, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    ASSERT_TRUE(blue.save(QString::fromStdString((t / "served.png").string())));
    QImage red(200, 200, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    fs::create_directories(t / "secret");
    const fs::path redPath = t / "secret" / "private-red.png";
    ASSERT_TRUE(red.save(QString::fromStdString(redPath.string())));

    QProcess server;
    server.start("/usr/bin/python3", {"-c", kCountingServer, QString::fromStdString((t / "requests.log").string()),
                                      QString::fromStdString((t / "served.png").string())});
    ASSERT_TRUE(server.waitForReadyRead(10000));
    const int port = server.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);
    const std::string site = "http://127.0.0.1:" + std::to_string(port);
    const std::string http = site + "/pic.png";
    const auto fileUrl = [](const fs::path& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded).toStdString();
    };
    const std::string file = fileUrl(redPath);
    TestFolder::Write(t / "secret" / "red.css", "body { background: url(" + file + "); color: #ff0000; }");
    const std::string css = fileUrl(t / "secret" / "red.css");

    for (const auto& [name, url] : {std::pair{"http.docx", http}, std::pair{"file.docx", file}})
        ASSERT_EQ(QProcess::execute("/usr/bin/python3", {"-c", kLinkedDocx, QString::fromStdString((t / name).string()),
                                                         QString::fromStdString(url)}),
                  0);
    const auto html = [](const std::string& head, const std::string& body) {
        return "<html><head>" + head + "</head>" + body + "<p>A lesson</p></body></html>";
    };
    // The book a spreadsheet's cell reads: its word must never reach a page.
    TestFolder::Write(t / "secret" / "book.fods",
                      std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document )") + kOdfNames +
                          R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
                          R"(office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body>)"
                          R"(<office:spreadsheet><table:table table:name="Sheet1"><table:table-row><table:table-cell )"
                          R"(office:value-type="string"><text:p>SECRETWORD</text:p></table:table-cell>)"
                          R"(</table:table-row></table:table></office:spreadsheet></office:body></office:document>)");
    ASSERT_EQ(QProcess::execute("/usr/bin/python3",
                                {"-c", kLinkedFixtures, QString::fromStdString(t.Path().string()),
                                 QString::fromStdString(file), QString::fromStdString(http),
                                 QString::fromStdString(fileUrl(t / "secret" / "book.fods")),
                                 QString::fromStdString(site + "/book.fods")}),
              0);
    const std::string styleLinks = "<link rel=\"stylesheet\" href=\"" + css + "\"><link rel=\"stylesheet\" href=\"" +
                                   site + "/red.css\">";
    const std::string commentFirst = "<!-- x -->Lesson " + styleLinks + "<body background=\"" + http +
                                     "\"><img src=\"" + file + "\"><p>A lesson</p></body>";
    const auto binOverflow = [](const std::string& target) {
        return "{\\rtf1\\ansi A lesson.{\\bin4294967297 }{\\field{\\*\\fldinst INCLUDEPICTURE \"" + target +
               "\" \\\\d}{\\fldrslt }}\\par }";
    };
    std::string licenceFirst = PagesText(2);
    licenceFirst.insert(licenceFirst.find("?>") + 2, "<!--" + std::string(5000, 'L') + "-->\n");
    constexpr int kAny = -1;   // made into pages or not
    constexpr int kSome = -2;  // made into one page or more
    const struct {
        const char* name;
        std::string content;  // empty: written above
        int pages;            // the pages it makes; 0: refused
    } cases[] = {
        {"http.docx", "", 1},
        {"file.docx", "", 1},
        {"http-text.doc", LinkedText(http), 1},
        {"file-text.doc", LinkedText(file), 1},
        {"http-slides.ppt", LinkedSlides(http), 1},
        {"http-slides.hwp", LinkedSlides(http), 1},
        {"macro.fodt", LoadMacroText((t / "macro-ran").string()), 1},
        {"field-path.doc", FieldRtf(redPath.string()), 2},
        {"field-file.doc", FieldRtf(file), 2},
        {"field-http.doc", FieldRtf(http), 2},
        {"lesson-rtf.doc", kLessonRtf, 2},
        {"background-file.doc", html("", "<body background=\"" + file + "\">"), 0},
        {"background-http.doc", html("", "<body background=\"" + http + "\">"), 0},
        {"style-file.doc", html("<link rel=\"stylesheet\" href=\"" + css + "\">", "<body>"), 0},
        {"style-http.doc", html("<link rel=\"stylesheet\" href=\"" + site + "/red.css\">", "<body>"), 0},
        {"table-http.xls", "<table><tr><td background=\"" + http + "\">1</td></tr></table>", 0},
        {"background-http.ppt", "\xEF\xBB\xBF  <!-- a lesson -->\n<BODY BACKGROUND=\"" + http + "\"><p>A lesson</p>", 0},
        {"background-file.hwp", "<!DOCTYPE html>" + html("", "<body background=\"" + file + "\">"), 0},
        {"xhtml-http.doc",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"><html xmlns=\"http://www.w3.org/1999/xhtml\"><body "
         "background=\"" + http + "\"><p>A lesson</p></body></html>",
         0},
        {"lesson-html.doc", "<!DOCTYPE html>" + html("<title>Lesson</title>", "<body>"), 0},
        {"markup-notes.TXT", html("", "<body background=\"" + http + "\">"), 1},
        {"lesson.html", "<!DOCTYPE html>" + html("<title>Lesson</title>", "<body>"), 0},
        // The roads no guess before LibreOffice closes, each under two of the board's
        // names, given to LibreOffice in its box (kAny: made into pages or not, nothing
        // is read or fetched); their honest twins make their pages.
        {"comment-first.doc", commentFirst, kAny},
        {"comment-first.pptx", commentFirst, kAny},
        {"comment-first-honest.xlsx", "<!-- x -->Lesson <p>A lesson</p>", kSome},
        {"instruction.docx", "<?lesson>" + html(styleLinks, "<body background=\"" + http + "\">"), 0},
        {"instruction.hwp", "<?lesson>" + html(styleLinks, "<body background=\"" + file + "\">"), 0},
        {"prefixed-svg.doc", "@prefixed-svg", kAny},
        {"prefixed-svg-http.ppt", "@prefixed-svg-http", kAny},
        {"prefixed-svg-honest.ppt", "@prefixed-svg-honest", kSome},
        {"gzip-svg.pptx", "@gzip-svg", kAny},
        {"gzip-svg-http.hwp", "@gzip-svg-http", kAny},
        {"gzip-svg-honest.hwp", "@gzip-svg-honest", kSome},
        {"bin-overflow.doc", binOverflow(redPath.string()), kAny},
        {"bin-overflow-file.hwp", binOverflow(file), kAny},
        {"bin-honest.doc", "{\\rtf1\\ansi A lesson.\\par }", kSome},
        {"background-text.doc", BackgroundText(file, http, file), kAny},
        {"background-text.hwp", BackgroundText(http, file, http), kAny},
        {"background-honest.doc", BackgroundText("", "", ""), 1},
        {"fill-slides.ppt", FillSlides(file), kAny},
        {"fill-slides-http.pptx", FillSlides(http), kAny},
        {"fill-slides-honest.ppt", FillSlides(""), 1},
        {"ooxml-fill.pptx", "@fill-slides", kAny},
        {"ooxml-fill.doc", "@fill-slides", kAny},
        {"ooxml-fill-honest.pptx", "@fill-slides-honest", 1},
        {"indirect-file.xlsx", "@indirect-file", kAny},
        {"indirect-file.xls", "@indirect-file", kAny},
        {"indirect-http.xlsx", "@indirect-http", kAny},
        {"indirect-http.xls", "@indirect-http", kAny},
        {"indirect-honest.xlsx", "@indirect-honest", 1},
        // Honest heads that tell nothing of what follows them.
        {"licence-first.doc", licenceFirst, kSome},
        {"blank-lines-first.doc", std::string(5000, '\n') + "A lesson after many blank lines.", kSome},
    };
    std::vector<ConvertJob> jobs;
    for (const auto& c : cases) {
        if (c.content.rfind("@", 0) == 0)
            fs::copy_file(t / c.content.substr(1), t / c.name);
        else if (!c.content.empty())
            TestFolder::Write(t / c.name, c.content);
        jobs.push_back({(t / c.name).string(), (t / (std::string(c.name) + ".pdf")).string()});
    }

    const auto result = ConvertDocuments(jobs);
    ASSERT_TRUE(result.started);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (cases[i].pages != kAny)
            EXPECT_EQ(result.converted[i], cases[i].pages != 0);
        if (cases[i].pages == 0) {
            EXPECT_FALSE(fs::exists(jobs[i].output));
            EXPECT_NE(result.refusals[i].find("holds a web page"), std::string::npos) << result.refusals[i];
            continue;
        }
        if (!result.converted[i])
            continue;
        if (cases[i].pages > 0)
            EXPECT_EQ(PdfPageCount(jobs[i].output), cases[i].pages);
        else
            EXPECT_GE(PdfPageCount(jobs[i].output), 1);
        EXPECT_EQ(RedAndBluePixels(jobs[i].output), std::make_pair(0, 0)) << "a linked picture is on the page";
        EXPECT_EQ(PdfText(jobs[i].output).find("SECRETWORD"), std::string::npos) << "the other book's cell is shown";
    }
    EXPECT_EQ(TestFolder::Read(t / "requests.log"), "") << "requests reached the server";
    EXPECT_FALSE(fs::exists(t / "macro-ran")) << "the load macro ran";
    server.kill();
    server.waitForFinished(5000);
    unsetenv("VARSK_TEMP");
}

// What LibreOffice is given is looked at first: HTML under any name and in any of its
// openings (a byte-order mark, blanks, comments, processing instructions, a declaration,
// a tag in capitals, a web archive) is known, while XML, RTF and other documents are not taken for it; an
// RTF document loses the instruction of every field that could read a file, however it
// is spelled (split over groups, a character in hexadecimal or Unicode, an ignorable
// destination, the word in the middle of a group, nested in another field, a word that
// would join the text after a group taken out), and keeps the plain fields and
// everything else; a second look at what is left finds nothing more to take out.
TEST(OfficeInput, HtmlByAnyOpeningIsKnownAndRtfLosesTheFieldsThatCouldReadAFile)
{
    const struct {
        std::string head;
        OfficeInput input;
    } sniffed[] = {
        {"<html><body>x</body></html>", OfficeInput::Html},
        {"\xEF\xBB\xBF\r\n  <TABLE border=1>", OfficeInput::Html},
        {"<!-- saved -->\n<!-- again --><p>x", OfficeInput::Html},
        {"<!DOCTYPE html><html>", OfficeInput::Html},
        {std::string("\xFF\xFE<\0h\0t\0m\0l\0>\0", 14), OfficeInput::Html},
        {std::string("\xFE\xFF\0<\0b\0o\0d\0y\0>", 14), OfficeInput::Html},
        {"MIME-Version: 1.0\r\nContent-Type: multipart/related", OfficeInput::Html},
        {"<?lesson><html><body>", OfficeInput::Html},
        {"<?lesson a=\"?>\"><p>x", OfficeInput::Other},
        {"<br/>", OfficeInput::Html},
        {"<?xml version=\"1.0\"?><html>", OfficeInput::Html},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x\"><html>",
         OfficeInput::Html},
        {"<?php echo 1 ?><p>", OfficeInput::Html},
        {"<?xml version=\"1.0\"?><?mso-application progid=\"Word.Document\"?><w:wordDocument>", OfficeInput::Other},
        {"<?xml version=\"1.0\"?>\n<office:document office:version=\"1.2\">", OfficeInput::Other},
        {"<office:document xmlns:office=\"x\">", OfficeInput::Other},
        {"{\\rtf1\\ansi x}", OfficeInput::Rtf},
        {"\xEF\xBB\xBF {\\RTF1 x}", OfficeInput::Rtf},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", OfficeInput::Other},
        {"PK\x03\x04", OfficeInput::Other},
        {"Dear class, 3 < 4 and <b> is bold", OfficeInput::Other},
        {"", OfficeInput::Other},
        {"   \r\n\t", OfficeInput::Other},
        // A head of blanks, comments or instructions tells nothing of what follows: only
        // what is known is refused.
        {std::string(docrender::kSniffedHeadBytes, ' '), OfficeInput::Other},
        {"<!-- a -->" + std::string(docrender::kSniffedHeadBytes, '\n'), OfficeInput::Other},
        {"<?xml version=\"1.0\"?>" + std::string(docrender::kSniffedHeadBytes, '\r'), OfficeInput::Other},
        {"<!-- never closed", OfficeInput::Other},
    };
    for (const auto& c : sniffed) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(SniffOfficeInput(c.head), c.input);
    }

    const std::string head = "{\\rtf1\\ansi Before ";
    const std::string tail = " after.\\par }";
    const struct {
        const char* name;
        std::string field;
        bool kept;
    } fields[] = {
        {"picture", R"({\field{\*\fldinst INCLUDEPICTURE "/secret/red.png"}{\fldrslt }})", false},
        {"text", R"({\field{\*\fldinst INCLUDETEXT "file:///secret/notes.doc"}{\fldrslt old}})", false},
        {"lower case", R"({\field{\*\fldinst includepicture "/secret/red.png"}{\fldrslt }})", false},
        {"split over groups", R"({\field{\*\fldinst {\rtlch PAGE}{INCLUDEPICTURE "x"}}{\fldrslt }})", false},
        {"split word", R"({\field{\*\fldinst {\rtlch INCLUDE}{PICTURE "x"}}{\fldrslt }})", false},
        {"hexadecimal", R"({\field{\*\fldinst \'49NCLUDEPICTURE "x"}{\fldrslt }})", false},
        {"unicode", R"({\field{\*\fldinst \u73?NCLUDEPICTURE "x"}{\fldrslt }})", false},
        {"ignorable", R"({\field{\*\fldinst {\*\x PAGE} INCLUDEPICTURE "x"}{\fldrslt }})", false},
        {"mid group", R"({\field{\b \fldinst INCLUDEPICTURE "x"}{\fldrslt }})", false},
        {"text before", R"({\field{PAGE\fldinst INCLUDEPICTURE "x"}{\fldrslt }})", false},
        {"nested", R"({\field{\*\fldinst PAGE {\field{\*\fldinst INCLUDEPICTURE "x"}}}{\fldrslt }})", false},
        {"binary", R"({\field{\*\fldinst PAGE \bin3 }}}{\fldrslt }})", false},
        // A count past 31 bits is none to LibreOffice, which reads the text after it.
        {"binary overflow", R"(\bin4294967297 {\field{\*\fldinst INCLUDEPICTURE "x"}{\fldrslt }})", false},
        {"binary at the bound", R"(\bin2147483648 {\field{\*\fldinst INCLUDEPICTURE "x"}{\fldrslt }})", false},
        {"unclosed", R"({\field{\*\fldinst PAGE )", false},
        {"joined", R"({\field{\fld{\*\fldinst PAGE \bin1 x}inst INCLUDEPICTURE "x"}{\fldrslt }})", false},
        {"page", R"({\field{\*\fldinst {\rtlch\fcs1 \af0 \insrsid7  PAGE }}{\fldrslt 1}})", true},
        {"date", R"({\field{\*\fldinst DATE \\@ "d MMMM yyyy"}{\fldrslt 1 May}})", true},
        {"hyperlink", R"({\field{\*\fldinst HYPERLINK "http://example.org/"}{\fldrslt here}})", true},
    };
    for (const auto& c : fields) {
        SCOPED_TRACE(c.name);
        const std::string written = WithoutLinkingFields(head + c.field + tail);
        EXPECT_EQ(WithoutLinkingFields(written), written) << "a second look finds another field";
        EXPECT_EQ(written.find("fldinst") != std::string::npos, c.kept) << written;
        // What stands around a field taken out stays (the rows whose field swallows the
        // text after it aside).
        const std::string name = c.name;
        if (c.kept)
            EXPECT_EQ(written, head + c.field + tail);
        else if (name != "unclosed" && name != "binary" && name != "joined")
            EXPECT_TRUE(written.rfind(head, 0) == 0 && written.find(tail) != std::string::npos) << written;
    }
}

// The settings go into a copied profile without its other settings being lost, and a
// copy that held other values for them holds these.
TEST(OfficeRun, TheSettingsReplaceACopiedProfilesOwnAndKeepItsOthers)
{
    TestFolder t;
    const fs::path file = t / "user" / "registrymodifications.xcu";
    fs::create_directories(file.parent_path());
    TestFolder::Write(file,
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\">\n"
                      "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" "
                      "oor:op=\"fuse\"><value>false</value></prop></item>\n"
                      "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop "
                      "oor:name=\"BlockUntrustedRefererLinks\" oor:op=\"fuse\"><value>false</value></prop></item>\n"
                      "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop "
                      "oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>0</value></prop></item></oor:items>\n");
    ASSERT_TRUE(WriteOfficeSafeSettings(t.Path()));
    const std::string written = TestFolder::Read(file);
    const auto count = [&written](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = written.find(text); at != std::string::npos; at = written.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("oor:name=\"FirstRun\""), 1u) << written;
    EXPECT_EQ(count("oor:name=\"BlockUntrustedRefererLinks\""), 1u);
    EXPECT_EQ(count("oor:name=\"BlockUntrustedRefererLinks\" oor:op=\"fuse\"><value>true</value>"), 1u);
    EXPECT_EQ(count("oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>3</value>"), 1u);
    EXPECT_EQ(count("<value>0</value></prop></item>\n<"), 1u) << "only Writer's link setting is 0";
    EXPECT_EQ(count("</oor:items>"), 1u);
    EXPECT_EQ(written.substr(written.size() - 13), "</oor:items>\n");

    // A profile that holds no such file yet gets one of its own.
    TestFolder fresh;
    ASSERT_TRUE(WriteOfficeSafeSettings(fresh.Path()));
    EXPECT_NE(TestFolder::Read(fresh / "user" / "registrymodifications.xcu").find("DisableMacrosExecution"),
              std::string::npos);
}

// The socket LibreOffice listens on for a run whose profile is `profile`.
fs::path OfficeSocket(const fs::path& profile)
{
    const QString url = QUrl::fromLocalFile(QString::fromStdString(profile.string())).toString(QUrl::FullyEncoded);
    const QByteArray utf16(reinterpret_cast<const char*>(url.utf16()), url.size() * 2);
    std::string name = "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_SingleOfficeIPC_";
    for (const char byte : QCryptographicHash::hash(utf16, QCryptographicHash::Md5))
        name += QString::number(static_cast<unsigned char>(byte), 16).toStdString();
    return name;
}

// A socket at `path` that no one listens on, as a killed office leaves it.
bool LeaveSocket(const fs::path& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return bound;
}

// What a killed run left is cleared: its folder with what it holds, and its office's
// socket. A folder that a live run holds (its lock), a link of that name, another
// account's folder, and other names stay; the held one goes once its run is over.
TEST(OfficeRun, WhatAKilledRunLeftIsClearedAndNothingThatALiveRunOrAnotherAccountHolds)
{
    TestFolder t;
    const fs::path temp = t / "temp";
    fs::create_directories(temp);
    setenv("VARSK_TEMP", temp.c_str(), 1);
    for (const char* name : {"docrender-dead01", "docrender-profile-dead02", "docrender-held03", "docrender-theirs",
                             "other-folder"}) {
        fs::create_directories(temp / name / "in");
        TestFolder::Write(temp / name / "in" / "doc0.doc", "lesson");
    }
    fs::create_directories(t / "target");
    TestFolder::Write(t / "target" / "keep", "x");
    fs::create_directory_symlink(t / "target", temp / "docrender-link04");
    const fs::path socket = OfficeSocket(temp / "docrender-dead01" / "profile");
    const fs::path heldSocket = OfficeSocket(temp / "docrender-held03" / "profile");
    ASSERT_TRUE(LeaveSocket(socket)) << socket;
    ASSERT_TRUE(LeaveSocket(heldSocket)) << heldSocket;
    const bool otherAccount = geteuid() == 0;
    if (otherAccount)
        ASSERT_EQ(chown((temp / "docrender-theirs").c_str(), 65534, 65534), 0);
    const int held = open((temp / "docrender-held03").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

    ClearLeftOfficeRuns();
    EXPECT_FALSE(fs::exists(temp / "docrender-dead01"));
    EXPECT_FALSE(fs::exists(temp / "docrender-profile-dead02"));
    EXPECT_FALSE(fs::exists(socket)) << "the killed office's socket stays";
    EXPECT_TRUE(fs::exists(temp / "docrender-held03" / "in" / "doc0.doc")) << "a live run's folder was cleared";
    EXPECT_TRUE(fs::exists(heldSocket)) << "a live run's socket was removed";
    EXPECT_TRUE(fs::is_symlink(temp / "docrender-link04"));
    EXPECT_TRUE(fs::exists(t / "target" / "keep")) << "a link was followed";
    EXPECT_EQ(fs::exists(temp / "docrender-theirs" / "in" / "doc0.doc"), otherAccount)
        << "another account's folder was cleared";
    EXPECT_TRUE(fs::exists(temp / "other-folder" / "in" / "doc0.doc"));

    close(held);
    ClearLeftOfficeRuns();
    EXPECT_FALSE(fs::exists(temp / "docrender-held03")) << "a run that is over left its folder";
    EXPECT_FALSE(fs::exists(heldSocket));
    std::error_code ec;
    fs::remove(heldSocket, ec);
    fs::remove(socket, ec);
    unsetenv("VARSK_TEMP");
}

TEST(OfficeRun, AHungOfficeIsKilledWithItsWholeGroupAtTheTimeOut)
{
    TestFolder t;
    TestFolder::Write(t / "doc.odt", "x");
    setenv("FAKE_OFFICE_MODE", "hang", 1);
    OfficeOptions options;
    options.program = WriteFakeOffice(t.Path());
    options.timeout = std::chrono::milliseconds(3000);
    // The office and the child it started are seen running before the time-out.
    std::atomic<bool> ended{false};
    std::size_t mostSeen = 0;
    std::thread watch([&] {
        while (!ended) {
            mostSeen = std::max(mostSeen, FakeOfficeProcesses(t.Path()).size());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QElapsedTimer clock;
    clock.start();
    const auto result = ConvertDocuments({{(t / "doc.odt").string(), (t / "doc.pdf").string()}}, options);
    ended = true;
    watch.join();
    unsetenv("FAKE_OFFICE_MODE");
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.AllConverted());
    EXPECT_GE(mostSeen, 2u) << "the office and its child were not both seen running";
    // A killed process may take a moment to die on a loaded machine.
    for (int i = 0; i < 100 && !FakeOfficeProcesses(t.Path()).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(FakeOfficeProcesses(t.Path()).empty()) << "a process the office started outlived the time-out";

    options.program = (t / "no-such-office").string();
    const auto missing = ConvertDocuments({{(t / "doc.odt").string(), (t / "doc.pdf").string()}}, options);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.AllConverted());
}

// What LibreOffice writes counts against its caller's allowance: a run whose output
// passes it is stopped and keeps nothing, while the same document converts under a
// larger one.
TEST(OfficeRun, ARunWritingPastItsAllowanceIsStoppedAndKeepsNothing)
{
    TestFolder t;
    TestFolder::Write(t / "noise.fodt", NoiseDocument(NoiseKind::Text));
    OfficeOptions options;
    options.outputBytes = std::uint64_t{64} << 20;
    const auto whole = ConvertDocuments({{(t / "noise.fodt").string(), (t / "whole.pdf").string()}}, options);
    ASSERT_TRUE(whole.AllConverted());
    EXPECT_FALSE(whole.overLimit);
    const std::uintmax_t size = fs::file_size(t / "whole.pdf");
    ASSERT_GT(size, 256u << 10);

    options.outputBytes = size / 2;
    const auto cut = ConvertDocuments({{(t / "noise.fodt").string(), (t / "cut.pdf").string()}}, options);
    EXPECT_TRUE(cut.started);
    EXPECT_TRUE(cut.overLimit);
    EXPECT_FALSE(cut.AllConverted());
    EXPECT_FALSE(fs::exists(t / "cut.pdf"));
}

// The bound holds for an office program that writes on whatever it is told: a file it
// makes at once far past its allowance is refused by the system (the file limit a margin
// past the allowance), and output that grows past the allowance, or past what the
// caller's check lets it hold (an allowance shared with other work), gets the run killed
// within tens of milliseconds. The disk never holds more than the allowance and its
// margin, and the run keeps nothing.
TEST(OfficeRun, AnOfficeWritingPastItsAllowanceIsKilledWithinItsMargin)
{
    constexpr std::uint64_t kAllowance = std::uint64_t{8} << 20;
    constexpr std::uint64_t kMargin = std::uint64_t{64} << 20;
    const struct {
        const char* name;
        std::uint64_t outputBytes;
        bool checked;  // the caller's check lets it hold less than kAllowance
    } cases[] = {
        {"its own bound", kAllowance, false},
        {"the caller's check", 5 * kAllowance, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder t;
        TestFolder::Write(t / "doc.odt", "x");
        fs::create_directories(t / "temp");
        setenv("VARSK_TEMP", (t / "temp").c_str(), 1);
        setenv("FAKE_OFFICE_MODE", "flood", 1);
        // The sizes reach the test through a descriptor the office inherits: its box
        // writes nowhere else.
        const int record = open((t / "sizes").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(record, 0);
        setenv("FAKE_OFFICE_RECORD", ("/dev/fd/" + std::to_string(record)).c_str(), 1);
        OfficeOptions options;
        options.program = WriteFakeOffice(t.Path());
        options.timeout = std::chrono::seconds(60);
        options.outputBytes = c.outputBytes;
        if (c.checked)
            options.outputFits = [](std::uint64_t bytes) { return bytes < kAllowance; };
        const auto result = ConvertDocuments({{(t / "doc.odt").string(), (t / "doc.pdf").string()}}, options);
        close(record);
        for (const char* v : {"VARSK_TEMP", "FAKE_OFFICE_MODE", "FAKE_OFFICE_RECORD"})
            unsetenv(v);
        EXPECT_TRUE(result.started);
        EXPECT_TRUE(result.overLimit);
        EXPECT_FALSE(result.AllConverted());
        std::istringstream sizes(TestFolder::Read(t / "sizes"));
        std::vector<std::uint64_t> got;
        for (std::uint64_t size = 0; sizes >> size;)
            got.push_back(size);
        ASSERT_GE(got.size(), 2u) << "the office was killed before it grew its file";
        for (const std::uint64_t size : got)
            EXPECT_LE(size, c.outputBytes + kMargin) << "a file of the run passed the allowance and its margin";
        // Killed while its output grew a megabyte at a time, long before the file limit.
        EXPECT_LT(*std::max_element(got.begin(), got.end()), kAllowance + kMargin / 4)
            << "the run went on past its allowance";
        for (int i = 0; i < 100 && !FakeOfficeProcesses(t.Path()).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(FakeOfficeProcesses(t.Path()).empty());
        EXPECT_FALSE(fs::exists(t / "doc.pdf"));
        for (const auto& entry : fs::directory_iterator(t / "temp"))
            EXPECT_EQ(entry.path().filename().string().rfind("docrender-profile-", 0), 0u) << entry.path();
    }
}

// The box's own view: a program run in it finds nothing of the person's files (a secret
// beside the run's folder, the home folders, /run/user, the host's /tmp and its X
// sockets), writes nothing but its run's folder, and reaches no address, not even a
// server listening on the host's loopback.
TEST(OfficeBox, TheBoxSeesOnlyItsRunsFolderAndTheSystemsAndReachesNoNetwork)
{
    TestFolder t;
    TestFolder::Write(t / "secret.txt", "SECRETWORD");
    fs::create_directories(t / "run");
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t size = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    const std::string script =
        "for p in \"$1\" /root /home /run/user /tmp/.X11-unix /run/dbus/system_bus_socket; do "
        "[ -e \"$p\" ] && echo \"seen $p\"; done; "
        "echo lesson > \"$2/written\" || echo 'the run folder is not writable'; "
        "touch /usr/written 2>/dev/null && echo '/usr is writable'; "
        "/usr/bin/python3 -c \"import socket,sys; s=socket.socket(); s.settimeout(3); "
        "s.connect(('127.0.0.1', int(sys.argv[1])))\" \"$3\" 2>/dev/null && echo 'connected'; "
        "echo looked";
    const OfficeStart start =
        StartInOfficeBox({"/bin/sh", "-c", script, "box", (t / "secret.txt").string(), (t / "run").string(), port},
                         t / "run");
    ASSERT_TRUE(start.boxed) << start.refusal;
    RunBounds bounds;
    bounds.timeout = std::chrono::seconds(60);
    bounds.outputFile = (t / "seen.txt").string();
    const RunEnd end = RunBounded(start.command, bounds);
    close(listener);
    EXPECT_TRUE(end.Succeeded());
    EXPECT_EQ(TestFolder::Read(t / "seen.txt"), "looked\n");
    EXPECT_EQ(TestFolder::Read(t / "run" / "written"), "lesson\n");
}

// Where the system refuses the box's namespaces (a container, a hardened kernel: here a
// box program that answers as bwrap does then) or bwrap is missing, no document is given
// to LibreOffice unboxed: the person is told in words what is missing, and nothing is
// started. An install whose own settings allow it converts there without the box, with
// the filters still refusing what they know; settings beside the program that are not
// the install's (another account may write them) allow nothing.
TEST(OfficeBox, WhereTheBoxCannotBeMadeNothingIsConvertedUnlessTheInstallAllowsIt)
{
    TestFolder t;
    fs::create_directories(t / "temp");
    setenv("VARSK_TEMP", (t / "temp").c_str(), 1);
    TestFolder::Write(t / "refusing-bwrap",
                      "#!/bin/sh\necho 'bwrap: Creating new namespace failed: Operation not permitted' >&2\nexit 1\n");
    fs::permissions(t / "refusing-bwrap", fs::perms::owner_all);
    TestFolder::Write(t / "lesson.fodt", PagesText(2));
    TestFolder::Write(t / "page.doc", "<html><body background=\"file:///etc/passwd\"><p>x</p></body></html>");
    const std::vector<ConvertJob> jobs{{(t / "lesson.fodt").string(), (t / "lesson.pdf").string()},
                                       {(t / "page.doc").string(), (t / "page.pdf").string()}};
    TestFolder install;
    fs::permissions(install.Path(), fs::perms(0755));
    platform::SetInstallFolderForTests(install.Path().string());
    const auto allow = [&install](bool allowed, fs::perms mode) {
        const fs::path file = install / "Office.ini";
        fs::remove(file);
        if (!allowed)
            return;
        TestFolder::Write(file, "[LibreOffice]\nRunWithoutBox=1\n");
        fs::permissions(file, mode);
    };
    const struct {
        const char* name;
        std::string box;
        bool allowed;
        fs::perms mode;
        const char* missing;  // in the words; null: converted unboxed
    } cases[] = {
        {"refused", (t / "refusing-bwrap").string(), false, fs::perms(0644), "Creating new namespace failed"},
        {"missing", (t / "no-bwrap").string(), false, fs::perms(0644), "bubblewrap"},
        {"settings others may write", (t / "refusing-bwrap").string(), true, fs::perms(0666),
         "Creating new namespace failed"},
        {"allowed", (t / "refusing-bwrap").string(), true, fs::perms(0644), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("VARSK_BWRAP", c.box.c_str(), 1);
        allow(c.allowed, c.mode);
        std::vector<std::string> told;
        OfficeOptions options;
        options.refused = [&told](const std::string& words) { told.push_back(words); };
        const auto result = ConvertDocuments(jobs, options);
        if (c.missing) {
            EXPECT_FALSE(result.started);
            EXPECT_EQ(result.converted, (std::vector<bool>{false, false}));
            EXPECT_NE(result.boxRefusal.find("cannot be converted on this computer"), std::string::npos)
                << result.boxRefusal;
            EXPECT_NE(result.boxRefusal.find(c.missing), std::string::npos) << result.boxRefusal;
            EXPECT_FALSE(fs::exists(t / "lesson.pdf"));
        } else {
            EXPECT_TRUE(result.started);
            EXPECT_EQ(result.converted, (std::vector<bool>{true, false}));
            EXPECT_EQ(result.boxRefusal, "");
            EXPECT_EQ(PdfPageCount((t / "lesson.pdf").string()), 2);
        }
        // The web page is refused by the filter on every road, with its words.
        EXPECT_EQ(result.refusals[1], "'page.doc' is not converted: this .doc holds a web page, which is not one of the "
                                      "formats converted.");
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told[0], result.refusals[1]);
        EXPECT_EQ(told.size(), c.missing ? 2u : 1u);
        EXPECT_FALSE(fs::exists(t / "page.pdf"));
        fs::remove(t / "lesson.pdf");
    }
    platform::SetInstallFolderForTests({});
    unsetenv("VARSK_BWRAP");
    unsetenv("VARSK_TEMP");
}

TEST(PdfRender, PagesRenderOnWorkerThreadsAndAreReportedInPageOrder)
{
    TestFolder t;
    const std::string pdf = (t / "twelve.pdf").string();
    ASSERT_TRUE(WritePdfFixture(pdf, 12));
    EXPECT_EQ(PdfPageCount(pdf), 12);

    std::mutex mutex;
    std::set<std::thread::id> workers;
    std::vector<int> wrongPages;
    std::vector<int> reported;
    RenderOptions options;
    options.threads = 4;
    options.dpiX = options.dpiY = 30;
    const int pages = RenderPdfPages(
        pdf, options,
        [&](int page, const QImage& image) {
            std::lock_guard lock(mutex);
            workers.insert(std::this_thread::get_id());
            if (!ShowsPage(image, page, 4))
                wrongPages.push_back(page);
            return page != 5;  // one page fails
        },
        [&](int page, bool done) {
            EXPECT_EQ(done, page != 5);
            reported.push_back(page);
        });
    EXPECT_EQ(pages, 12);
    EXPECT_TRUE(wrongPages.empty());
    std::vector<int> order(12);
    for (int i = 0; i < 12; ++i)
        order[i] = i;
    EXPECT_EQ(reported, order);
    EXPECT_FALSE(workers.count(std::this_thread::get_id())) << "work runs on worker threads";

    reported.clear();
    options.first = 2;
    options.last = 4;
    EXPECT_EQ(RenderPdfPages(pdf, options, [&](int page, const QImage& image) { return ShowsPage(image, page, 4); },
                             [&](int page, bool done) {
                                 EXPECT_TRUE(done);
                                 reported.push_back(page);
                             }),
              3);
    EXPECT_EQ(reported, (std::vector<int>{2, 3, 4}));

    TestFolder::Write(t / "broken.pdf", "%PDF-1.4\nnot really\n");
    std::atomic<int> calls{0};
    EXPECT_EQ(RenderPdfPages((t / "broken.pdf").string(), {}, [&](int, const QImage&) { return ++calls > 0; }), -1);
    EXPECT_EQ(calls, 0);
    EXPECT_LT(PdfPageCount((t / "broken.pdf").string()), 1);
    EXPECT_LT(PdfPageCount((t / "missing.pdf").string()), 1);
}
