// The text, stamp and capture tools on a real canvas, with their popups, the packet
// layer's encoders and receivers, and real files for pictures and captures.
#include <QKeyEvent>
#include <QRadioButton>

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "platform/ui/Window.h"
#include "slatehall/engine/canvas/BoardContainerLink.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PageStore.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "slatehall/engine/tools/CanvasInput.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/engine/canvas/GeometryBoard.h"
#include "slatehall/contents/fileserver/MngrFileServer.h"
#include "slatehall/engine/model/DrawPictures.h"
#include "slatehall/engine/model/DrawText.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "testing/ReviewPictures.h"
#include "slatehall/engine/tools/PlacementTools.h"
#include "slatehall/engine/tools/popups/DlgDocTextFont.h"
#include "slatehall/engine/canvas/tests/RecordDelivery.h"
#include "slatehall/engine/tools/tests/CanvasTestKit.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/ColourPopup.h"
#include "uikit/EditTextEx.h"
#include "slatehall/engine/canvas/tests/GeometryBoardDouble.h"

namespace {

constexpr int kShow = 5;  // SW_SHOW
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kGreen = 0xFF00C000;

struct OutPacket {
    int type;
    std::vector<std::uint8_t> body;
};

// A stamp picture: a `fill` square inside a magenta frame of 2 pixels.
void WriteStamp(const std::filesystem::path& file, int size, QRgb fill)
{
    std::filesystem::create_directories(file.parent_path());
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    for (int y = 2; y < size - 2; ++y)
        for (int x = 2; x < size - 2; ++x)
            image.setPixel(x, y, fill);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
}

bool Near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A board canvas with the tools installed, an 800 x 600 client on a whiteboard page,
// the packet layer's outgoing packets recorded, and its own program and board folders.
// Input goes through real Qt mouse events sent to the canvas's viewport.
class PlacementFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Once per process: the capture tools' popups live as long as the tools, and hold
        // the skin pictures as the board library does.
        static const bool skins = [] {
            InitSkinTables(BoardSkinTables());
            ChangeSkinLanguage(1033);
            InitSkinResources();
            return true;
        }();
        (void)skins;
        ResetBoardSettings();
        SetCurrentOwnerId(L"teacher");
        InstallBoardTools();
        GetBoardSettings().storageBase = (folder.Path().wstring() + L"/");
        GetBoardSettings().roomId = 7;
        SetBoardPacketHost({[] { return true; }, [] { return std::wstring(L"user-1"); },
                            [] { return std::wstring(L"Whiteboard_Page 001"); }});
        SetOutgoingPacketObserver([this](int type, const std::wstring&, boardpkt::ByteView body) {
            out.push_back({type, {body.begin(), body.end()}});
        });
        canvas = MakeTestCanvas(container, L"user-1", L"User One");
        SetActiveCanvasProvider([this] { return canvas.get(); });
        CDlgScrCapInfo::SetCaptureDelays(10, 5);
    }
    void TearDown() override
    {
        CDlgScrCapInfo::SetCaptureDelays(500, 200);
        SetOutgoingPacketObserver(nullptr);
        SetBoardPacketHost({});
        unsetenv("VARSK_PROGRAM_DIR");
        if (fileServer) {
            canvas->SetFileServer(nullptr);
            fileServer.reset();
        }
        for (CToolObj* tool : ToolRegistry())
            if (tool->IsCapturing())
                tool->OnLButtonUp(*canvas, 0, {0, 0});
        canvas.reset();
        ClearPageDrawings();
        DeleteViewDrawData();
        ResetBoardSettings();
        SetActiveCanvasProvider(nullptr);
    }

    void Use(int type) { SetDrawType(canvas->GetDrawData(), type); }
    QPoint Client(POINT page) { return ClientPointOf(*canvas, page); }
    void Mouse(QEvent::Type type, POINT page, Qt::MouseButton button, Qt::MouseButtons held)
    {
        SendMouse(*canvas, type, page, button, held);
    }
    void Press(POINT p) { PressAt(*canvas, p); }
    void Release(POINT p) { ReleaseAt(*canvas, p); }
    CObjectDrawing& Drawing() { return *canvas->Page().Drawing(); }
    void Shape(RECT rect, int number) { AddFinishedShape(*canvas, rect, number); }

    std::vector<OutPacket> Out(int type) const
    {
        std::vector<OutPacket> found;
        for (const OutPacket& p : out)
            if (p.type == type)
                found.push_back(p);
        return found;
    }
    template <typename T>
    T* Last()
    {
        for (std::size_t i = Drawing().GetCount(); i-- > 0;)
            if (auto* obj = dynamic_cast<T*>(Drawing().GetAt(i)))
                return obj;
        return nullptr;
    }
    template <typename T>
    int Count()
    {
        int n = 0;
        for (std::size_t i = 0; i < Drawing().GetCount(); ++i)
            n += dynamic_cast<T*>(Drawing().GetAt(i)) ? 1 : 0;
        return n;
    }
    void Click(POINT page)
    {
        Press(page);
        Release(page);
        QApplication::processEvents();
    }
    QRgb LayerPixel(int x, int y) { return canvas->Page().PageLayer()->pixel(x, y); }
    void Receive(int type, const boardpkt::Bytes& body)
    {
        FindPacketPrototype(type)->Receive(canvas->PacketPort().get(), body, 1);
        ASSERT_TRUE(DeliverRecords(*canvas)) << type;
    }
    CMngrFileServer& FileServer()
    {
        if (!fileServer) {
            fileServer = std::make_unique<CMngrFileServer>(canvas.get(), ContentsListOf(canvas->GetContentsList()),
                                                           canvas.get());
            canvas->SetFileServer(fileServer.get());
        }
        return *fileServer;
    }

    TestBoardContainer container;
    std::unique_ptr<CViewBoard> canvas;
    TestFolder folder;
    std::vector<OutPacket> out;
    std::unique_ptr<CMngrFileServer> fileServer;
};

// ---- text ---------------------------------------------------------------------------

class TextToolTest : public PlacementFixture {
protected:
    CToolText& Tool() { return *static_cast<CToolText*>(FindTool(DRAW_TEXT)); }
    CDlgDocTextFont* Bar() { return dynamic_cast<CDlgDocTextFont*>(canvas->TextBar()); }
    CEditTextEx* Editor() { return Tool().EditorPopup() ? Tool().EditorPopup()->Editor() : nullptr; }
    void Escape()
    {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(Editor(), &key);
        }
        QApplication::processEvents();
    }
};

TEST_F(TextToolTest, FirstClickOpensTheEditorSecondFinishesTheTextAndOpensNothing)
{
    Use(DRAW_TEXT);
    Click({100, 80});
    ASSERT_NE(Editor(), nullptr);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_TRUE(canvas->IsTextBarShown());
    EXPECT_TRUE(Bar()->isVisible());
    EXPECT_EQ(Bar()->width(), canvas->viewport()->width());
    Editor()->insertPlainText(QStringLiteral("Hello\nboard"));
    QApplication::processEvents();
    // The editor at the click on its light blue, the bar across the top with its
    // bold button's face (white, off) left of the italic one.
    const QImage editing = canvas->grab().toImage();
    SaveForReview(editing, "slatehall_tools_text_editing.png");
    const QPoint boldAt =
        Bar()->StyleButton(CDlgDocTextFont::kBoldId).mapTo(canvas.get(), QPoint(4, 10));
    EXPECT_EQ(editing.pixel(boldAt), QColor(Qt::white).rgb());
    EXPECT_EQ(Bar()->StyleButton(CDlgDocTextFont::kBoldId).width(), 22);
    const QPoint editorAt = canvas->viewport()->mapTo(canvas.get(), Client({100, 80})) + QPoint(150, 3);
    EXPECT_EQ(editing.pixel(editorAt), QColor(233, 248, 254).rgb());
    const QPoint barAt = canvas->viewport()->mapTo(canvas.get(), QPoint(canvas->viewport()->width() - 5, 5));
    EXPECT_EQ(editing.pixel(barAt), Bar()->palette().color(QPalette::Window).rgb());
    // A click on the bar's empty end does not reach the page: the text stays open.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const QPointF at(Bar()->width() - 5, 5);
        QMouseEvent event(type, at, Bar()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Bar(), &event);
    }
    EXPECT_NE(Tool().EditorPopup(), nullptr);

    Click({400, 300});
    EXPECT_EQ(Tool().EditorPopup(), nullptr);  // nothing opened at the second click
    EXPECT_FALSE(canvas->IsTextBarShown());
    EXPECT_FALSE(Bar()->isVisible());
    CDrawText* text = Last<CDrawText>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), L"Hello\nboard");
    EXPECT_EQ(text->GetRect().left, 100);
    EXPECT_EQ(text->GetRect().top, 80);
    const RECT measured = MeasureText(text->GetFont(), text->GetText(), 100, 80);
    EXPECT_EQ(text->GetRect().right, measured.right);
    EXPECT_EQ(text->GetRect().bottom, measured.bottom);

    const auto packets = Out(DRAW_TEXT);
    ASSERT_EQ(packets.size(), 1u);
    const auto body = boardpkt::DecodeText(packets[0].body);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->text, L"Hello\nboard");
    EXPECT_EQ(body->owner, L"teacher");
    EXPECT_EQ(body->number, text->GetNumber());
    EXPECT_EQ(body->rect.left, 100);
    EXPECT_EQ(body->rect.bottom, measured.bottom);
    EXPECT_EQ(body->color, 0u);

    // A third click starts a new text.
    Click({200, 400});
    EXPECT_NE(Tool().EditorPopup(), nullptr);
}

TEST_F(TextToolTest, BlanksAreKeptAndSentAnEmptyTextLeavesNothing)
{
    enum class Finish { Click, Escape, SwitchTool, HideCanvas };
    struct Case {
        const char* text;
        Finish finish;
        bool kept;
    } cases[] = {
        {"   ", Finish::Click, true},
        {"", Finish::Escape, false},
        {"", Finish::Click, false},
        {"still here", Finish::SwitchTool, true},
        {" ", Finish::SwitchTool, true},
        {"board hidden", Finish::HideCanvas, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' finished by " + std::to_string(static_cast<int>(c.finish)));
        Use(DRAW_TEXT);
        out.clear();
        const int before = Count<CDrawText>();
        Click({150, 120});
        ASSERT_NE(Editor(), nullptr);
        Editor()->insertPlainText(QString::fromUtf8(c.text));
        if (c.finish == Finish::Click)
            Click({500, 500});
        else if (c.finish == Finish::Escape)
            Escape();
        else if (c.finish == Finish::SwitchTool)
            Use(DRAW_PEN);
        else
            canvas->hide();
        QApplication::processEvents();
        canvas->show();
        EXPECT_EQ(Tool().EditorPopup(), nullptr);
        EXPECT_FALSE(canvas->IsTextBarShown());
        EXPECT_EQ(Count<CDrawText>(), before + (c.kept ? 1 : 0));
        EXPECT_EQ(Out(DRAW_TEXT).size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(Last<CDrawText>()->GetText(), QString::fromUtf8(c.text).toStdWString());
            EXPECT_EQ(boardpkt::DecodeText(Out(DRAW_TEXT)[0].body)->text, QString::fromUtf8(c.text).toStdWString());
        }
    }
}

TEST_F(TextToolTest, ClickOnAnotherBoardFinishesTheTextOnItsOwnBoard)
{
    TestBoardContainer other;
    CViewBoard second;
    second.resize(800, 600);
    second.OnInitialUpdate();
    second.CreateDefaultWhiteboard(FALSE, &other, L"user-2", L"User Two",
                                   new CDlgContentsList(FALSE, &second, &second));
    second.show();
    QApplication::processEvents();

    Use(DRAW_TEXT);
    Click({100, 80});
    ASSERT_NE(Editor(), nullptr);
    Editor()->insertPlainText(QStringLiteral("first board"));
    const POINT at = second.DocToClient(POINT{300, 300});
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at.x, at.y), second.viewport()->mapToGlobal(QPointF(at.x, at.y)),
                          Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(second.viewport(), &event);
    }
    QApplication::processEvents();
    EXPECT_EQ(Tool().EditorPopup(), nullptr);
    EXPECT_FALSE(second.IsTextBarShown());
    CDrawText* text = Last<CDrawText>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), L"first board");
    EXPECT_EQ(text->GetRect().left, 100);
    EXPECT_EQ(text->GetRect().top, 80);
}

TEST_F(TextToolTest, FormattingBarAppliesItsChoiceToTheEditorAndTheText)
{
    Use(DRAW_TEXT);
    Click({120, 100});
    CDlgDocTextFont* bar = Bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(Editor(), nullptr);
    // The bar's start: 12 points, black, no styles, a face of the installed list applied.
    EXPECT_EQ(bar->SizeList().currentText(), QStringLiteral("12"));
    EXPECT_EQ(Editor()->GetPointSize(), 12);
    EXPECT_GE(bar->FaceList().currentIndex(), 0);
    EXPECT_EQ(Editor()->GetFace(), bar->FaceList().currentText().toStdWString());
    EXPECT_EQ(bar->ToolTipText(CDlgDocTextFont::kBoldId), LangQString(1011));
    EXPECT_EQ(bar->ToolTipText(4000), QString());

    const auto press = [&](int id) {
        platform::SendMessage(platform::HandleOf(bar), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    };
    press(CDlgDocTextFont::kBoldId);
    EXPECT_TRUE(bar->IsBold());
    EXPECT_EQ(bar->StyleBitmap(CDlgDocTextFont::kBoldId), static_cast<UINT>(kBitmapBoldOn));
    EXPECT_TRUE(Editor()->IsBold());
    press(CDlgDocTextFont::kBoldId);
    EXPECT_FALSE(bar->IsBold());
    EXPECT_EQ(bar->StyleBitmap(CDlgDocTextFont::kBoldId), static_cast<UINT>(kBitmapBoldOff));
    EXPECT_FALSE(Editor()->IsBold());
    press(CDlgDocTextFont::kUnderlineId);
    EXPECT_TRUE(Editor()->IsUnderline());
    EXPECT_EQ(bar->StyleBitmap(CDlgDocTextFont::kUnderlineId), static_cast<UINT>(kBitmapUnderlineOn));

    bar->SizeList().setCurrentIndex(bar->SizeList().findText(QStringLiteral("24")));
    EXPECT_EQ(Editor()->GetPointSize(), 24);
    // A size that does not read as a number applies 10.
    const int index = bar->SizeList().currentIndex();
    bar->SizeList().setItemText(index, QStringLiteral("big"));
    bar->GetSelectedSize();
    EXPECT_EQ(Editor()->GetPointSize(), 10);
    bar->SizeList().setItemText(index, QStringLiteral("24"));
    bar->GetSelectedSize();

    // Magenta chosen in the palette is stored as its stand-in; the other picker
    // messages change nothing.
    bar->ColourButton().SetColour(0xFF00FF);
    EXPECT_EQ(platform::SendMessage(platform::HandleOf(bar), WM_COLORPICK_CHANGED, 0xFF00FF, 1122), 1);
    EXPECT_EQ(Editor()->GetTextColour(), 0u);
    platform::SendMessage(platform::HandleOf(bar), WM_COLORPICK_ACCEPTED, 0xFF00FF, 1122);
    EXPECT_EQ(Editor()->GetTextColour(), 0xFF01FFu);

    Editor()->insertPlainText(QStringLiteral("Magenta"));
    Click({600, 600});
    CDrawText* text = Last<CDrawText>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLineColor(), 0xFF01FFu);
    EXPECT_EQ(text->GetFont().lfUnderline, 1);
    EXPECT_NE(text->GetFont().lfWeight, FW_BOLD);
    const auto body = boardpkt::DecodeText(Out(DRAW_TEXT).at(0).body);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->color, 0xFF01FFu);
    EXPECT_EQ(body->pointSize, 24);

    // The bar keeps its choice for the next text.
    Click({300, 200});
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetPointSize(), 24);
    EXPECT_TRUE(Editor()->IsUnderline());
}

TEST_F(TextToolTest, EditorGrowsWithTheTextButNeverBelowItsMinimum)
{
    Use(DRAW_TEXT);
    Click({50, 50});
    CDlgDocText* popup = Tool().EditorPopup();
    ASSERT_NE(popup, nullptr);
    Editor()->insertPlainText(QStringLiteral("Hi"));
    QApplication::processEvents();
    EXPECT_EQ(popup->width(), CDlgDocText::kMinWidth + 1);
    EXPECT_GE(popup->height(), CDlgDocText::kMinHeight + 1);
    const int shortHeight = popup->height();
    Editor()->insertPlainText(QString(60, QLatin1Char('W')));
    QApplication::processEvents();
    // 1.5 x the point size wider than the text asks, so the next character fits.
    const int requested = static_cast<int>(std::ceil(Editor()->document()->idealWidth())) + 2;
    EXPECT_EQ(popup->width(), requested + 18 + 1);
    Editor()->insertPlainText(QStringLiteral("\nsecond line"));
    QApplication::processEvents();
    EXPECT_GT(popup->height(), shortHeight);
}

TEST_F(TextToolTest, ReceivedTextIsDrawnAndKeptWithItsSendersIdentity)
{
    LOGFONTW font{};
    font.lfHeight = -24;
    font.lfWeight = FW_BOLD;
    const std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    Receive(DRAW_TEXT, boardpkt::EncodeText(RECT{300, 200, 300, 200}, font, 18, RGB(0, 0, 255), L"student", 41,
                                            L"Received"));
    CDrawText* text = Last<CDrawText>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetOwner(), L"student");
    EXPECT_EQ(text->GetNumber(), 41);
    EXPECT_EQ(text->GetText(), L"Received");
    EXPECT_TRUE(canvas->IsModified());
    // The text is on the page layer in its colour, inside the measured rectangle.
    const RECT r = text->GetRect();
    ASSERT_GT(r.right - r.left, 40);
    int blue = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            blue += Near(LayerPixel(x, y), kBlue, 60) ? 1 : 0;
    EXPECT_GT(blue, 30);
    EXPECT_EQ(LayerPixel(r.right + 5, r.top), QColor(Qt::white).rgb());
    SaveForReview(canvas->RenderClient(), "slatehall_tools_received_text.png");
}

// ---- stamps -------------------------------------------------------------------------

// The stamps read their pictures from a program folder of the test's own.
class StampToolTest : public PlacementFixture {
protected:
    void SetUp() override
    {
        PlacementFixture::SetUp();
        setenv("VARSK_PROGRAM_DIR", (folder / "program").c_str(), 1);
    }
};

TEST_F(StampToolTest, PlacedStampTakesTheProgramFoldersPictureAndSendsItsRelativePath)
{
    // The folder is "skins" on disk; the stamp names "Skins".
    WriteStamp(folder / "program" / "skins" / "icon" / "Marking.bmp", 12, kBlue);
    Use(DRAW_MARK);
    Click({300, 200});
    CDrawMark* mark = Last<CDrawMark>();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetRect().left, 300);
    EXPECT_EQ(mark->GetRect().top, 200);
    EXPECT_EQ(mark->GetRect().right, 312);
    EXPECT_EQ(mark->GetRect().bottom, 212);
    EXPECT_EQ(LayerPixel(306, 206), kBlue);
    EXPECT_EQ(LayerPixel(300, 200), QColor(Qt::white).rgb());  // the magenta frame is left out

    const auto packets = Out(DRAW_MARK);
    ASSERT_EQ(packets.size(), 1u);
    const auto body = boardpkt::DecodeImage(packets[0].body);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->path, L"Skins\\icon\\Marking.bmp");
    EXPECT_EQ(body->x, 300);
    EXPECT_EQ(body->y, 200);
    EXPECT_EQ(body->owner, L"teacher");
    EXPECT_EQ(body->number, mark->GetNumber());
    SaveForReview(canvas->RenderClient(), "slatehall_tools_mark.png");
    const QImage shot = canvas->RenderClient();
    const QPoint at = Client({306, 206});
    EXPECT_EQ(shot.pixel(at), kBlue);
}

TEST_F(StampToolTest, ReceivedStampIsDrawnFromThisInstallationsPictures)
{
    WriteStamp(folder / "program" / "Skins" / "icon" / "Checking.bmp", 20, kGreen);
    Receive(DRAW_CHECK, boardpkt::EncodeImage({100, 100, L"student", 12, L"Skins\\icon\\Checking.bmp"}));
    CDrawCheck* check = Last<CDrawCheck>();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->GetOwner(), L"student");
    EXPECT_EQ(check->GetNumber(), 12);
    EXPECT_EQ(check->GetImagePath(),
              platform::FromUtf8((folder / "program" / "Skins" / "icon" / "Checking.bmp").string()));
    // A check is drawn 9 left of and 18 above its point.
    EXPECT_EQ(LayerPixel(100 - 9 + 10, 100 - 18 + 10), kGreen);
    EXPECT_EQ(LayerPixel(100 + 15, 100 + 10), QColor(Qt::white).rgb());

    // A path that would leave the program folder places nothing.
    const int before = static_cast<int>(Drawing().GetCount());
    for (const wchar_t* path : {L"..\\..\\outside.bmp", L"/etc/passwd", L"\\Skins\\icon\\Checking.bmp"}) {
        Receive(DRAW_CHECK, boardpkt::EncodeImage({50, 50, L"student", 13, path}));
        EXPECT_EQ(static_cast<int>(Drawing().GetCount()), before) << std::wstring(path).size();
    }
}

TEST_F(StampToolTest, SkinGeneratorDrawsBothStampsOnTheMagentaKey)
{
    unsetenv("VARSK_PROGRAM_DIR");
    for (const wchar_t* relative : {L"Skins\\icon\\Marking.bmp", L"Skins\\icon\\Checking.bmp"}) {
        const QImage picture(QString::fromStdWString(StampPictureFile(relative)));
        ASSERT_FALSE(picture.isNull()) << StampPictureFile(relative).size();
        EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, 0xFF00FFu);
        int ink = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ink += (picture.pixel(x, y) & 0xFFFFFF) != 0xFF00FFu ? 1 : 0;
        EXPECT_GT(ink, 20);
    }
    // Stamped on the page: the ring's red edge, white inside it and around it.
    Use(DRAW_MARK);
    Click({100, 100});
    Use(DRAW_CHECK);
    Click({200, 100});
    SaveForReview(canvas->RenderClient(), "slatehall_tools_stamps.png");
    EXPECT_TRUE(Near(LayerPixel(104, 120), QColor(214, 40, 48).rgb()));
    EXPECT_EQ(LayerPixel(120, 120), QColor(Qt::white).rgb());
    EXPECT_EQ(LayerPixel(100, 100), QColor(Qt::white).rgb());
    EXPECT_EQ(Count<CDrawCheck>(), 1);
    EXPECT_EQ(Out(DRAW_CHECK).size(), 1u);
}

// ---- captures -----------------------------------------------------------------------

class CaptureToolTest : public PlacementFixture {
protected:
    CToolScrCap& Tool(int type) { return *static_cast<CToolScrCap*>(FindTool(type)); }
    // The dispatcher's screen-capture command: the tool, then the popup in `mode`.
    void Command(int type, int mode)
    {
        Use(type);
        CToolScrCap::ShowCaptureDialog(mode, &Tool(type), kShow, L"", HWND(), nullptr);
    }
};

TEST_F(CaptureToolTest, CaptureIsPlacedAtTheClickWithThePicturesOwnSize)
{
    FileServer();
    Shape({0, 0, 200, 120}, 1);  // something to see in the capture
    Use(DRAW_PEN);
    Command(DRAW_SCREEN_CAPTURE, 2);
    CDlgScrCapInfo* popup = Tool(DRAW_SCREEN_CAPTURE).Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->HintText(), LangQString(1076));
    ASSERT_TRUE(PumpUntil([&] { return popup->IsCaptureReady(); }, std::chrono::seconds(5)));
    // The picture waits for the click: the popup says so.
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->HintText(), LangQString(1076));
    const std::wstring file = popup->CapturedFilePath();
    const QImage picture(QString::fromStdWString(file));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(std::wstring(platform::FileNameOf(file)).rfind(L"Cap_", 0), 0u);
    EXPECT_EQ(file.rfind(GetBoardFolder(), 0), 0u);

    Click({200, 150});
    CDrawScrCap* capture = Last<CDrawScrCap>();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->GetRect().left, 200);
    EXPECT_EQ(capture->GetRect().top, 150);
    EXPECT_EQ(capture->GetRect().right - capture->GetRect().left, picture.width());
    EXPECT_EQ(capture->GetRect().bottom - capture->GetRect().top, picture.height());
    EXPECT_FALSE(popup->IsCaptureReady());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(canvas->GetDrawData()->type, DRAW_PEN);  // back to the tool before the capture
    EXPECT_EQ(FileServer().CapturePath(), file);
    // The page shows the picture from (200, 150).
    for (const QPoint p : {QPoint(30, 30), QPoint(picture.width() / 2, picture.height() / 2)})
        EXPECT_TRUE(Near(LayerPixel(200 + p.x(), 150 + p.y()), picture.pixel(p))) << p.x() << "," << p.y();

    const auto packets = Out(DRAW_SCREEN_CAPTURE);
    ASSERT_EQ(packets.size(), 1u);
    const auto body = boardpkt::DecodeImage(packets[0].body);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->path, std::wstring(platform::FileNameOf(file)));
    EXPECT_EQ(body->x, 200);
    EXPECT_EQ(body->y, 150);
    EXPECT_EQ(body->number, capture->GetNumber());
    SaveForReview(canvas->RenderClient(), "slatehall_tools_capture.png");

    // A click after the capture is placed adds nothing.
    Use(DRAW_SCREEN_CAPTURE);
    const std::size_t count = Drawing().GetCount();
    Click({400, 400});
    EXPECT_EQ(Drawing().GetCount(), count);
}

TEST_F(CaptureToolTest, FailedOrCancelledCaptureReturnsToThePreviousToolAndPlacesNothing)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "grab failed");
        // Without a screen and without a board window there is nothing to grab.
        if (!cancel)
            SetActiveCanvasProvider(nullptr);
        else
            SetActiveCanvasProvider([this] { return canvas.get(); });
        Use(DRAW_RECTANGLE);
        if (cancel)
            CDlgScrCapInfo::SetCaptureDelays(60000, 60000);
        Command(DRAW_SCREEN_CAPTURE_ALT, 1);
        CDlgScrCapInfo* popup = Tool(DRAW_SCREEN_CAPTURE_ALT).Popup();
        ASSERT_NE(popup, nullptr);
        if (cancel) {
            platform::SendMessage(popup->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CDlgScrCapInfo::kCancelId, BN_CLICKED),
                                  0);
        }
        ASSERT_TRUE(PumpUntil([&] { return canvas->GetDrawData()->type == DRAW_RECTANGLE; }, std::chrono::seconds(5)));
        EXPECT_FALSE(popup->IsCaptureReady());
        EXPECT_FALSE(popup->isVisible());
        Click({200, 150});
        EXPECT_EQ(Count<CDrawScrCap>(), 0);
        EXPECT_EQ(Out(DRAW_SCREEN_CAPTURE_ALT).size(), 0u);
        CDlgScrCapInfo::SetCaptureDelays(10, 5);
    }
}

TEST_F(CaptureToolTest, NewPageChoiceAddsTheCaptureToTheContentsList)
{
    Use(DRAW_PEN);
    Command(DRAW_SCREEN_CAPTURE_ALT, 1);
    CDlgScrCapInfo* popup = Tool(DRAW_SCREEN_CAPTURE_ALT).Popup();
    ASSERT_NE(popup, nullptr);
    auto* newPage = dynamic_cast<QRadioButton*>(platform::GetDlgItem(popup, CDlgScrCapInfo::kNewPageId));
    ASSERT_NE(newPage, nullptr);
    newPage->click();
    EXPECT_FALSE(popup->IsPlaceByClick());
    EXPECT_EQ(popup->HintText(), LangQString(1077));
    const int rows = ContentsListOf(canvas->GetContentsList())->GetItemCount();
    ASSERT_TRUE(PumpUntil([&] { return canvas->GetDrawData()->type == DRAW_PEN; }, std::chrono::seconds(5)));
    EXPECT_EQ(ContentsListOf(canvas->GetContentsList())->GetItemCount(), rows + 1);
    EXPECT_EQ(Count<CDrawScrCap>(), 0);

    // A capture waiting for its click becomes a new page when the person chooses that
    // in the popup the capture brought back.
    auto* byClick = dynamic_cast<QRadioButton*>(platform::GetDlgItem(popup, CDlgScrCapInfo::kPlaceByClickId));
    ASSERT_NE(byClick, nullptr);
    byClick->click();
    Command(DRAW_SCREEN_CAPTURE_ALT, 1);
    ASSERT_TRUE(PumpUntil([&] { return popup->IsCaptureReady() && popup->isVisible(); }, std::chrono::seconds(5)));
    EXPECT_EQ(popup->HintText(), LangQString(1075));
    newPage->click();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(popup->IsCaptureReady());
    EXPECT_EQ(canvas->GetDrawData()->type, DRAW_PEN);
    EXPECT_EQ(ContentsListOf(canvas->GetContentsList())->GetItemCount(), rows + 2);
    EXPECT_EQ(Count<CDrawScrCap>(), 0);
}

TEST_F(CaptureToolTest, CaptureForANewPageIsPlacedOnceAtThePageOrigin)
{
    Use(DRAW_PEN);
    Command(DRAW_CAPTURE_NEW_PAGE, 3);
    ASSERT_TRUE(PumpUntil([&] { return canvas->GetDrawData()->type == DRAW_PEN; }, std::chrono::seconds(5)));
    PumpFor(std::chrono::milliseconds(100));  // both capture delays are over
    EXPECT_EQ(Count<CDrawScrCap>(), 1);
    CDrawScrCap* capture = Last<CDrawScrCap>();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->GetRect().left, 0);
    EXPECT_EQ(capture->GetRect().top, 0);
    const auto packets = Out(DRAW_CAPTURE_NEW_PAGE);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(boardpkt::DecodeImage(packets[0].body)->x, 0);
}

TEST_F(CaptureToolTest, PopupLaysItselfOutForTheMode)
{
    Use(DRAW_SCREEN_CAPTURE);
    CToolScrCap::ShowCaptureDialog(0, &Tool(DRAW_SCREEN_CAPTURE), kShow, L"", HWND(), nullptr);
    CDlgScrCapInfo* popup = Tool(DRAW_SCREEN_CAPTURE).Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->size(), QSize(470, 280));
    EXPECT_EQ(popup->windowTitle(), LangQString(1066));
    EXPECT_EQ(popup->GuideText(), LangQString(1065));
    auto* byClick = dynamic_cast<QRadioButton*>(platform::GetDlgItem(popup, CDlgScrCapInfo::kPlaceByClickId));
    ASSERT_NE(byClick, nullptr);
    EXPECT_TRUE(byClick->isChecked());
    EXPECT_EQ(byClick->text(), LangQString(1079));
    const QImage shot = popup->grab().toImage();
    SaveForReview(shot, "slatehall_tools_capture_popup.png");
    // The guide text's fill (COLORREF 0xF7F5F4) at the right end of its row.
    EXPECT_EQ(shot.pixel(435, 100), QColor(0xF4, 0xF5, 0xF7).rgb());

    // Modes 3 and 4: a short popup with only the guide text, which tells of the new page.
    CDlgScrCapInfo::SetCaptureDelays(60000, 60000);
    popup->StartCapture(3, L"", HWND());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->height(), 100);
    EXPECT_EQ(popup->GuideText(), LangQString(1104));
    EXPECT_FALSE(byClick->isVisibleTo(popup));
    EXPECT_TRUE(popup->IsPlaceByClick());
    platform::SendMessage(popup->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CDlgScrCapInfo::kCancelId, BN_CLICKED), 0);
    ASSERT_TRUE(PumpUntil([&] { return canvas->GetDrawData()->type != DRAW_SCREEN_CAPTURE; }, std::chrono::seconds(5)));
}

TEST_F(CaptureToolTest, ReceivedCaptureIsPlacedOnlyWhenItsDownloadSucceeds)
{
    TestFolder server;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    ASSERT_TRUE(picture.save(QString::fromStdString((server / "Cap_77.jpg").string()), "JPG"));
    std::vector<std::wstring> asked;
    bool serverUp = false;
    FileServer().SetFileFetcher([&](const std::wstring& serverPath, const std::wstring& local) {
        asked.push_back(serverPath);
        if (!serverUp)
            return false;
        return std::filesystem::copy_file(server / platform::ToUtf8(platform::FileNameOf(serverPath)),
                                          platform::ToUtf8(local), std::filesystem::copy_options::overwrite_existing);
    });
    struct Case {
        const wchar_t* name;
        bool up;
        bool placed;
        bool fetched;
    } cases[] = {
        {L"Cap_77.jpg", false, false, true},   // the download fails
        {L"..\\Cap_77.jpg", true, false, false},
        {L"/tmp/Cap_77.jpg", true, false, false},
        {L"\\Cap_77.jpg", true, false, false},
        {L"Cap_77.jpg", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.name));
        serverUp = c.up;
        asked.clear();
        const int before = Count<CDrawScrCap>();
        Receive(DRAW_SCREEN_CAPTURE, boardpkt::EncodeImage({60, 70, L"student", 5, c.name}));
        EXPECT_EQ(Count<CDrawScrCap>(), before + (c.placed ? 1 : 0));
        EXPECT_EQ(!asked.empty(), c.fetched);
        if (c.fetched) {
            EXPECT_EQ(asked.at(0), L"\\DocFiles\\sharedata\\7\\Temp1\\Cap_77.jpg");
        }
    }
    CDrawScrCap* capture = Last<CDrawScrCap>();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->GetOwner(), L"student");
    EXPECT_EQ(capture->GetRect().right - capture->GetRect().left, 40);
    EXPECT_EQ(capture->GetImagePath(), GetBoardFolder() + L"/Cap_77.jpg");
    EXPECT_TRUE(Near(LayerPixel(80, 85), kBlue));
}

// The geometry board as far as its capture goes: it reports the file of its last capture.
class GeometryBoardWithCapture final : public GeometryBoardDouble {
public:
    explicit GeometryBoardWithCapture(std::wstring file) : m_file(std::move(file)) {}
    int GetCaptureFilePath(wchar_t* buffer) override
    {
        platform::CopyToBuffer(buffer, 260, m_file);
        return m_file.empty() ? 0 : 1;
    }

private:
    std::wstring m_file;
};

TEST_F(CaptureToolTest, GeometryCaptureIsPlacedByClickOrAddedAsAPageWithoutAPacket)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(0, 192, 0));
    const std::filesystem::path source = folder / "geometry.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(source.string())));
    GeometryBoardWithCapture board(platform::FromUtf8(source.string()));
    SetGeometryBoard(&board);

    Use(DRAW_PEN);
    canvas->CaptureGeometryBoard(0);
    EXPECT_EQ(canvas->GetDrawData()->type, DRAW_GEOMETRY_CAPTURE);
    const std::wstring copy = canvas->GeometryCapturePath();
    EXPECT_EQ(copy.rfind(GetBoardFolder() + L"/Cap_", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(platform::ToUtf8(copy)));
    // The picture waits for the click: the popup tells the person so, and only that.
    CDlgScrCapInfo* popup = static_cast<CToolScrCap*>(FindTool(DRAW_GEOMETRY_CAPTURE))->Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GuideText(), LangQString(1075));
    EXPECT_FALSE(platform::GetDlgItem(popup, CDlgScrCapInfo::kCaptureId)->isVisibleTo(popup));
    EXPECT_FALSE(platform::GetDlgItem(popup, CDlgScrCapInfo::kPlaceByClickId)->isVisibleTo(popup));
    Click({10, 20});
    EXPECT_FALSE(popup->isVisible());
    CDrawScrCap* placed = Last<CDrawScrCap>();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetImagePath(), copy);
    EXPECT_EQ(placed->GetRect().left, 10);
    EXPECT_EQ(placed->GetRect().bottom, 20 + 48);
    EXPECT_EQ(LayerPixel(40, 40), picture.pixel(0, 0));
    EXPECT_EQ(canvas->GetDrawData()->type, DRAW_PEN);
    EXPECT_TRUE(Out(DRAW_GEOMETRY_CAPTURE).empty());

    const int rows = ContentsListOf(canvas->GetContentsList())->GetItemCount();
    canvas->CaptureGeometryBoard(1);
    EXPECT_EQ(canvas->GetDrawData()->type, DRAW_PEN);
    EXPECT_EQ(ContentsListOf(canvas->GetContentsList())->GetItemCount(), rows + 1);
    SetGeometryBoard(nullptr);
}

// The geometry board captures its whole drawing area, mostly white page around the
// figure: pasted, the figure's corner lands at the click, not the empty page's.
TEST_F(CaptureToolTest, AGeometryFigurePastedLandsAtTheClickWithoutThePageAroundIt)
{
    QImage picture(200, 150, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter dc(&picture);
        dc.fillRect(120, 90, 30, 20, QColor(0, 160, 0));
    }
    const std::filesystem::path source = folder / "geometry.bmp";
    ASSERT_TRUE(picture.save(QString::fromStdString(source.string()), "BMP"));
    GeometryBoardWithCapture board(platform::FromUtf8(source.string()));
    SetGeometryBoard(&board);

    Use(DRAW_PEN);
    canvas->CaptureGeometryBoard(0);
    Click({300, 200});
    CDrawScrCap* placed = Last<CDrawScrCap>();
    ASSERT_NE(placed, nullptr);
    // The figure and a margin of 4 pixels, from the click on.
    EXPECT_EQ(placed->GetRect().left, 300);
    EXPECT_EQ(placed->GetRect().top, 200);
    EXPECT_EQ(placed->GetRect().right - placed->GetRect().left, 30 + 8);
    EXPECT_EQ(placed->GetRect().bottom - placed->GetRect().top, 20 + 8);
    const QRgb green = QColor(0, 160, 0).rgb();
    // The figure's corners (inside the edges that the JPEG blurs), white beyond it.
    EXPECT_TRUE(Near(LayerPixel(300 + 4 + 2, 200 + 4 + 2), green));
    EXPECT_TRUE(Near(LayerPixel(300 + 4 + 27, 200 + 4 + 17), green));
    EXPECT_TRUE(Near(LayerPixel(300 + 4 + 33, 200 + 4 + 23), QColor(Qt::white).rgb(), 16));
    EXPECT_EQ(LayerPixel(300 + 120 + 15, 200 + 90 + 10), QColor(Qt::white).rgb()) << "nothing where the page put it";

    // A new page of its own keeps the whole capture.
    const int rows = ContentsListOf(canvas->GetContentsList())->GetItemCount();
    canvas->CaptureGeometryBoard(1);
    EXPECT_EQ(ContentsListOf(canvas->GetContentsList())->GetItemCount(), rows + 1);
    EXPECT_EQ(QImage(QString::fromStdWString(canvas->GeometryCapturePath())).size(), QSize(200, 150));
    SetGeometryBoard(nullptr);
}

}  // namespace
