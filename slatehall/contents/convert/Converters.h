#pragma once
// The nine converters of the registry, in registry order.
#include "slatehall/contents/convert/ConvObj.h"

class CConvTxt : public CConvObj {
public:
    CConvTxt();
    int ConvertToImage(HWND notify, const std::wstring& source) override;
};

class CConvPpt : public CConvObj {
public:
    CConvPpt();
    int ConvertToImage(HWND notify, const std::wstring& source) override;
    // Moves the slide images that the presentation module left in the work folder
    // into the page list ("%s\%s-%04d.jpg": work folder, tick text, slide number).
    BOOL GetConvImage();
};

class CConvHwp : public CConvObj {
public:
    CConvHwp();
    int ConvertToImage(HWND notify, const std::wstring& source) override;
    BOOL StartWordmill(const std::wstring& workingPath);
    static BOOL FindHwpInstall(std::wstring& program);
};

class CConvPdf : public CConvObj {
public:
    CConvPdf();
    // The pages come from the kit's renderer program only (PdfPages.h), bounded in
    // memory, disk and time ($VARSK_PDF_TIMEOUT_MS, else 3 minutes) and stopped by the
    // cancel check; pages left out (also those past the most a document may have) are
    // named in text 1840.
    int ConvertToImage(HWND notify, const std::wstring& source) override;
};

class CConvImg : public CConvObj {
public:
    CConvImg();
    int ConvertToImage(HWND notify, const std::wstring& source) override;
};

class CConvDoc : public CConvObj {
public:
    CConvDoc();
    int ConvertToImage(HWND notify, const std::wstring& source) override;
};

class CConvXls : public CConvObj {
public:
    CConvXls();
    int ConvertToImage(HWND notify, const std::wstring& source) override;
};

class CConvSym : public CConvObj {
public:
    CConvSym();
    int ConvertToImage(HWND notify, const std::wstring& source) override;
};

class CConvSwf : public CConvObj {
public:
    CConvSwf();
    int ConvertToImage(HWND notify, const std::wstring& source) override;
};

// App Paths look-ups: FALSE unless the extension is one of the converter's own; the
// office suite's key stands for LibreOffice, which counts as installed when the key is
// missing but LibreOffice can be run (hwp::LibreOfficeProgram). The HWP word processor
// is found by the HWP tools' own check (hwp/install/HwpInstall.h).
BOOL FindWordApp(std::wstring_view extension, std::wstring& program);
BOOL FindExcelApp(std::wstring_view extension, std::wstring& program);
BOOL FindPowerPointApp(std::wstring_view extension, std::wstring& program);
BOOL FindWordPadApp(std::wstring_view extension, std::wstring& program);
BOOL FindAcrobatApp(std::wstring_view extension, std::wstring& program);
BOOL FindHwpApp(std::wstring_view extension, std::wstring& program);

// The presentation module's entry: saves the slides of `source` in `folder` as
// "Slide%d.jpg" (from 1) and sets `pages`; non-zero on success. Here it is our own
// stand-in over LibreOffice and poppler (the outside module does not exist here).
int Slidehand_ConvToImage(const wchar_t* folder, const wchar_t* source, int mode, int* pages);
