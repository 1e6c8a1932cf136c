#include "slatehall/contents/fileserver/FileServerRules.h"

#include "platform/Format.h"
#include "platform/FieldLine.h"
#include "platform/PathText.h"
#include "slatehall/contents/convert/ConvObj.h"

namespace {

const wchar_t kFilterAll[] =
    L"Image Files (.bmp;.gif;.jpg;.jpeg;.png;.ico;.tif;.tiff;.tga;.pcx;.wbmp;.wmf;.emf;.jp2;.jpc;.pnm;.pgm;.ppm)|*.bmp;"
    L"*.gif;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.jp2;*.jpc;*.pnm;*.pgm;*.ppm|Document "
    L"Files (.doc;.docx;.xls;.xlsx;.ppt;.pptx;.hwp;.txt;.gul;.pdf;.rtf)|*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx;*.hwp;*."
    L"txt;*.gul;*.pdf;*.rtf|Geogebra Files (.ggb)|*.ggb|Supported "
    L"Files|*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx;*.hwp;*.txt;*.gul;*.pdf;*.rtf;*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.ico;*."
    L"tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.jp2;*.jpc;*.pnm;*.pgm;*.ppm;*.ggb|";
const wchar_t kFilterMember[] =
    L"PDF Files|*.pdf|Image Files "
    L"(.bmp;.gif;.jpg;.jpeg;.png;.ico;.tif;.tiff;.tga;.pcx;.wbmp;.wmf;.emf;.jp2;.jpc;.pnm;.pgm;.ppm)|*.bmp;*.gif;*.jpg;*."
    L"jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.jp2;*.jpc;*.pnm;*.pgm;*.ppm|Document Files "
    L"(.doc;.docx;.xls;.xlsx;.ppt;.pptx;.hwp;.txt;.gul;.rtf)|*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx;*.hwp;*.txt;*.gul;*."
    L"rtf|Supported "
    L"Files|*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx;*.hwp;*.txt;*.gul;*.pdf;*.rtf;*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.ico;*."
    L"tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.jp2;*.jpc;*.pnm;*.pgm;*.ppm|";
const wchar_t kFilterOwner[] =
    L"PDF Files|*.pdf|SYM Files|*.sym|Image Files "
    L"(.bmp;.gif;.jpg;.jpeg;.png;.ico;.tif;.tiff;.tga;.pcx;.wbmp;.wmf;.emf;.jp2;.jpc;.pnm;.pgm;.ppm)|*.bmp;*.gif;*.jpg;*."
    L"jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.jp2;*.jpc;*.pnm;*.pgm;*.ppm|Document Files "
    L"(.doc;.docx;.xls;.xlsx;.ppt;.pptx;.hwp;.txt;.gul;.rtf)|*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx;*.hwp;*.txt;*.gul;*."
    L"rtf|Supported "
    L"Files|*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx;*.hwp;*.txt;*.gul;*.pdf;*.rtf;*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.ico;*."
    L"tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.jp2;*.jpc;*.pnm;*.pgm;*.ppm;*.sym;*.dnt|";

bool ExtIs(std::wstring_view path, const wchar_t* ext)
{
    return platform::EqualNoCase(GetFileExt(platform::FileNameOf(path)), ext);
}

}  // namespace

const wchar_t* OpenFileDialogFilter(const ProjectFilter& filter)
{
    if (filter.projectId != kProjectSubViews)
        return kFilterAll;
    const bool pdfOnly = filter.subId == 2001 || filter.subId == 2002;
    if (filter.userType != 0)
        return pdfOnly ? L"PDF Files|*.pdf|" : kFilterMember;
    return pdfOnly ? L"PDF Files|*.pdf|SYM Files|*.sym|Supported Files|*.pdf;*.sym|" : kFilterOwner;
}

bool IsNameTooLong(std::wstring_view fileName) { return fileName.size() >= kMaxContentNameChars; }

bool IsGeometryFile(std::wstring_view path) { return ExtIs(path, L"ggb"); }

bool IsVideoFile(std::wstring_view path) { return ExtIs(path, L"mp4") || ExtIs(path, L"avi") || ExtIs(path, L"wmv"); }

bool IsFlashFile(std::wstring_view path) { return ExtIs(path, L"swf"); }

LocalFileCheck CheckLocalFile(std::wstring_view path, long long fileSize, bool alreadyListed)
{
    if (IsGeometryFile(path))
        return LocalFileCheck::Geometry;
    if (IsNameTooLong(platform::FileNameOf(path)))
        return LocalFileCheck::NameTooLong;
    if (fileSize <= 0)
        return LocalFileCheck::Empty;
    if (alreadyListed)
        return LocalFileCheck::Duplicate;
    return LocalFileCheck::Open;
}

int LocalOpenSummaryText(int chosen, int opened, int duplicates)
{
    if (duplicates <= 0)
        return 0;
    if (chosen == 1)
        return 1012;
    return opened == 0 ? 1012 : 1050;
}

std::wstring DownloadTargetPath(const std::wstring& folder, std::wstring_view name)
{
    // The name is also handed to the file-sharing program as a field of a
    // comma-separated line: a name holding a comma cannot be carried whole.
    if (!platform::IsSafeName(name) || !platform::IsFieldText(name) || folder.empty())
        return {};
    std::wstring path = folder;
    if (path.back() != L'/' && path.back() != L'\\')
        path += L'\\';
    path += name;
    return platform::ToLocalSeparators(path);
}

std::wstring StripPageSuffixes(std::wstring pageName)
{
    for (const wchar_t* part : {L".jpg", L".gif"}) {
        for (std::size_t at; (at = pageName.find(part)) != std::wstring::npos;)
            pageName.erase(at, 4);
    }
    return pageName;
}

std::wstring PageNameOf(int index) { return platform::FormatW(L"Page %03d", index); }

