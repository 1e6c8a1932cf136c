// Printing the page: the print dialog's printer writes a PDF, read back as a picture.
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BoardFixture.h"
#include "glasspane/board/BoardCommands.h"
#include "glasspane/board/PageOutput.h"
#include "kits/pdf2image/pdf2image.h"
#include "platform/ui/ModalService.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawRect.h"

using namespace glasspane;

namespace {

// Answers the print dialog with OK and a PDF file as the printer, or with Cancel.
platform::ScopedModalAnswerer PrintTo(const std::filesystem::path& pdf, bool* asked)
{
    return platform::ScopedModalAnswerer([pdf, asked](platform::ModalRequest& request) {
        auto* dialog = qobject_cast<QPrintDialog*>(request.dialog);
        if (!dialog)
            return IDCANCEL;
        *asked = true;
        if (pdf.empty())
            return IDCANCEL;
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(QString::fromStdString(pdf.string()));
        return IDOK;
    });
}

bool Near(QColor c, int r, int g, int b)
{
    constexpr int kJpegSlack = 40;
    return std::abs(c.red() - r) < kJpegSlack && std::abs(c.green() - g) < kJpegSlack &&
           std::abs(c.blue() - b) < kJpegSlack;
}

}  // namespace

TEST_F(DeskBoardTest, PrintingThePageWritesItStretchedOverOnePdfPage)
{
    // The page's upper left quarter red, the rest see-through (printed white, as paper).
    Glasspane_SetDrawTool(DESKTOOL_FILLED_RECTANGLE);
    auto quarter = std::make_unique<CDrawRect>(Settings());
    quarter->SetRect(RECT{0, 0, 1500, 1500});
    Canvas().AddObject(std::move(quarter));
    Canvas().RefreshPageBuffer(nullptr);
    ASSERT_EQ(PixelToColorRef(Canvas().GetPageWorkDC()->pixel(750, 750)), kPenRed);

    const std::filesystem::path pdf = m_folder / "page.pdf";
    bool asked = false;
    {
        const auto answer = PrintTo(pdf, &asked);
        EXPECT_EQ(ExecuteBoardCommand(&Canvas(), nullptr, DOCTOOL_PRINT_PAGE), 1);
    }
    ASSERT_TRUE(asked) << "the print dialog was not shown";
    ASSERT_TRUE(std::filesystem::is_regular_file(pdf));
    EXPECT_EQ(PDFToImageGetPageCount(pdf.c_str()), 1);

    const std::filesystem::path picture = m_folder / "page.jpg";
    ASSERT_EQ(PDFToImageConverter2(pdf.c_str(), picture.c_str(), nullptr, 0, 36, 36, 24, kPdfToImageJpeg, 95, 0, 0,
                                   1, 1),
              1);
    const QImage printed(QString::fromStdString(picture.string()));
    ASSERT_FALSE(printed.isNull());
    const auto at = [&](double fx, double fy) {
        return printed.pixelColor(static_cast<int>(printed.width() * fx), static_cast<int>(printed.height() * fy));
    };
    // Stretched over the printable area: the red quarter reaches past a quarter of the
    // sheet both ways, the rest is white.
    EXPECT_TRUE(Near(at(0.25, 0.25), 255, 0, 0)) << at(0.25, 0.25).name().toStdString();
    EXPECT_TRUE(Near(at(0.75, 0.75), 255, 255, 255)) << at(0.75, 0.75).name().toStdString();
    EXPECT_TRUE(Near(at(0.25, 0.75), 255, 255, 255)) << at(0.25, 0.75).name().toStdString();
}

TEST_F(DeskBoardTest, CancellingThePrintDialogWritesNothing)
{
    const std::filesystem::path pdf = m_folder / "page.pdf";
    bool asked = false;
    {
        const auto answer = PrintTo({}, &asked);
        EXPECT_EQ(PrintPage(Canvas()), 0);
    }
    EXPECT_TRUE(asked);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}
