// pdf2image_convert PDF OUTPUT: every page of PDF as the board's PDF converter asks for
// it (100 dots per inch, colour, JPEG quality 100, one file per page). The benchmark's
// measured process for the library, loaded with nothing else. Exits 0 when every page
// was written.
#include "kits/pdf2image/pdf2image.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int pages = PDFToImageGetPageCount(argv[1]);
    const int written =
        PDFToImageConverter2(argv[1], argv[2], nullptr, 0, 100, 100, 24, kPdfToImageJpeg, 100, 0, 1, -1, -1);
    return pages > 0 && written == pages ? 0 : 1;
}
