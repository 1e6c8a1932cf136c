// Poppler is a module that the first PDF read loads: the program maps none of it before.
#include <gtest/gtest.h>

#include <string>

#include "kits/docrender/DocRender.h"
#include "testing/MappedLibrary.h"
#include "testing/PdfFixture.h"
#include "testing/TestFolder.h"

namespace {

TEST(PdfLoad, TheFirstPdfReadLoadsPoppler)
{
    TestFolder t;
    const std::string pdf = (t / "three.pdf").string();
    ASSERT_TRUE(WritePdfFixture(pdf, 3));
    ASSERT_FALSE(LibraryMapped("libpoppler")) << "the program maps poppler before it reads a PDF file";
    EXPECT_EQ(docrender::PdfPageCount((t / "missing.pdf").string()), -1);
    EXPECT_TRUE(LibraryMapped("libpoppler"));
    EXPECT_EQ(docrender::PdfPageCount(pdf), 3);
    docrender::RenderOptions options;
    options.dpiX = options.dpiY = 20;
    int shown = 0;
    EXPECT_EQ(docrender::RenderPdfPages(pdf, options,
                                        [&](int page, const QImage& image) { return ShowsPage(image, page, 4); },
                                        [&](int, bool done) { shown += done ? 1 : 0; }),
              3);
    EXPECT_EQ(shown, 3);
}

}  // namespace
