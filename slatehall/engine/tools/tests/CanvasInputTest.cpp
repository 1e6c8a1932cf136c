#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QUrl>

#include "kits/strokeloom/Strokeloom.h"
#include "platform/Format.h"
#include "platform/ui/ModalService.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "tests/ToolsFixture.h"

namespace {

CDrawPoly* OnlyStroke(CObjectDrawing& drawing)
{
    return drawing.GetCount() == 1 ? dynamic_cast<CDrawPoly*>(drawing.GetAt(0)) : nullptr;
}

}  // namespace

using CanvasInputTest = ToolsFixture;

TEST_F(CanvasInputTest, TheSourceHoldingTheDragLocksTheOtherOut)
{
    Use(DRAW_PEN);
    CCanvasInput* input = CCanvasInput::Of(*canvas);
    ASSERT_NE(input, nullptr);
    // An ink stroke holds the lock: the mouse drag that starts meanwhile is ignored.
    const QPoint start = Client({100, 100});
    input->PointerDown(1, {start.x(), start.y()}, INPUT_INK);
    EXPECT_EQ(input->Lock(), INPUT_INK);
    Press({400, 400});
    Move({420, 420});
    Release({440, 440});
    EXPECT_EQ(input->Lock(), INPUT_INK);
    const QPoint end = Client({130, 100});
    input->PointerMove(1, {end.x(), end.y()}, INPUT_INK);
    input->PointerUp(1, {end.x(), end.y()}, INPUT_INK);
    EXPECT_EQ(input->Lock(), INPUT_NONE);
    CDrawPoly* stroke = OnlyStroke(Drawing());
    ASSERT_NE(stroke, nullptr);
    for (const POINT& p : stroke->GetPoints())
        EXPECT_LT(p.x, 200);  // no point of the mouse drag

    // Now the mouse gets through, and holds the lock against the ink.
    Press({400, 400});
    EXPECT_EQ(input->Lock(), INPUT_MOUSE);
    input->PointerUp(1, {0, 0}, INPUT_INK);
    EXPECT_EQ(input->Lock(), INPUT_MOUSE);
    Release({400, 400});
    EXPECT_EQ(input->Lock(), INPUT_NONE);
    EXPECT_EQ(Drawing().GetCount(), 2u);
}

// Counts the mouse events a widget gets.
class MouseCounter : public QObject {
public:
    explicit MouseCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        count += type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
        return false;
    }
    int count = 0;
};

TEST_F(CanvasInputTest, PointerInputTheToolsTakeStaysWithTheCanvas)
{
    Use(DRAW_PEN);
    // The viewport's parent, the canvas widget, would get every event the viewport left.
    MouseCounter parent(canvas.get());
    Drag({100, 100}, {200, 160});
    EXPECT_EQ(parent.count, 0);
    EXPECT_NE(OnlyStroke(Drawing()), nullptr);
}

TEST_F(CanvasInputTest, AuthorityAndThePageBoundGateTheTool)
{
    Use(DRAW_RECTANGLE);
    GetBoardSettings().authorityMode = 0;
    Drag({100, 100}, {200, 200});
    EXPECT_EQ(Drawing().GetCount(), 0u);
    GetBoardSettings().authorityMode = 1;
    // A button-down outside the page starts nothing.
    canvas->GetDrawData()->zoom = 25;
    canvas->Redraw();
    const POINT outside{-40, -40};
    Drag(outside, {100, 100});
    EXPECT_EQ(Drawing().GetCount(), 0u);
    canvas->GetDrawData()->zoom = 100;
    Drag({100, 100}, {200, 200});
    EXPECT_EQ(Drawing().GetCount(), 1u);
}

TEST_F(CanvasInputTest, LosingFocusMidDragEndsTheDrag)
{
    Use(DRAW_PEN);
    CCanvasInput* input = CCanvasInput::Of(*canvas);
    Press({100, 100});
    Move({120, 120});
    ASSERT_TRUE(input->IsButtonDown());
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(canvas.get(), &out);
    EXPECT_FALSE(input->IsButtonDown());
    EXPECT_EQ(input->Lock(), INPUT_NONE);
    EXPECT_FALSE(FindTool(DRAW_PEN)->IsCapturing());
    EXPECT_EQ(Sent(DRAW_PEN).size(), 1u);
}

TEST_F(CanvasInputTest, InkStrokeTextsReplayThroughThePenTool)
{
    Use(DRAW_PEN);
    SetActiveCanvasProvider([this] { return canvas.get(); });
    const QPoint a = Client({100, 100});
    const QPoint b = Client({150, 120});
    const std::wstring one = platform::FormatW(L"%d|%d|", a.x(), a.y());
    EXPECT_EQ(PutStrokes(one.c_str(), static_cast<int>(one.size()), nullptr), 1);
    EXPECT_EQ(Drawing().GetCount(), 0u);  // a single point draws nothing
    const std::wstring two = platform::FormatW(L"%d|%d|%d|%d|", a.x(), a.y(), b.x(), b.y());
    PutStrokes(two.c_str(), static_cast<int>(two.size()), nullptr);
    CDrawPoly* stroke = OnlyStroke(Drawing());
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(stroke->GetKind(), DRAW_PEN);
    EXPECT_EQ(stroke->GetPointCount(), 4);  // start, start + 1, the move, the end
    // Another tool: strokes are dropped.
    Use(DRAW_RECTANGLE);
    PutStrokes(two.c_str(), static_cast<int>(two.size()), nullptr);
    EXPECT_EQ(Drawing().GetCount(), 1u);
}

TEST_F(CanvasInputTest, InkSurfaceOverTabletEventsWhenATabletIsPresent)
{
    // No tablet on the offscreen platform: the surface is refused, pen mode stays off.
    EXPECT_EQ(CCanvasInput::Of(*canvas)->InkSurface(), -1);
    EXPECT_FALSE(IsBoardPenMode());

    Strokeloom_OverrideTabletPresent(1);
    auto second = std::make_unique<CViewBoard>();
    second->resize(800, 600);
    second->OnInitialUpdate();
    second->CreateDefaultWhiteboard(FALSE, &container, L"user-2", L"User Two",
                                    new CDlgContentsList(FALSE, second.get(), second.get()));
    second->show();
    QApplication::processEvents();
    Strokeloom_OverrideTabletPresent(-1);
    CCanvasInput* input = CCanvasInput::Of(*second);
    const int id = input->InkSurface();
    ASSERT_GE(id, 0);
    EXPECT_TRUE(IsBoardPenMode());
    EXPECT_EQ(Strokeloom_GetState(id).width, 1);
    EXPECT_TRUE(Strokeloom_GetState(id).ignorePressure);
    SetDrawType(second->GetDrawData(), DRAW_PEN);
    input->OnToolChosen();
    input->OnLayoutChanged();
    EXPECT_TRUE(Strokeloom_GetState(id).enabled);
    EXPECT_GT(Strokeloom_GetState(id).drawRect.right, 0);
    SetActiveCanvasProvider([&] { return second.get(); });

    // In pen mode with the pen, mouse input never reaches the tool.
    const std::size_t before = second->Page().Drawing()->GetCount();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 200), second->viewport()->mapToGlobal(QPointF(200, 200)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(second->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(200, 200),
                        second->viewport()->mapToGlobal(QPointF(200, 200)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(second->viewport(), &release);
    EXPECT_EQ(second->Page().Drawing()->GetCount(), before);

    // A pen stroke on the surface comes back as a pen object.
    const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
    auto tablet = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QTabletEvent event(type, pen, at, second->viewport()->mapToGlobal(at), 0.5, 0, 0, 0, 0, 0, Qt::NoModifier,
                           Qt::LeftButton, held);
        QApplication::sendEvent(second->viewport(), &event);
    };
    tablet(QEvent::TabletPress, {100, 100}, Qt::LeftButton);
    tablet(QEvent::TabletMove, {130, 110}, Qt::LeftButton);
    tablet(QEvent::TabletMove, {160, 130}, Qt::LeftButton);
    tablet(QEvent::TabletRelease, {160, 130}, Qt::NoButton);
    ASSERT_EQ(second->Page().Drawing()->GetCount(), before + 1);
    EXPECT_EQ(second->Page().Drawing()->GetAt(before)->GetKind(), DRAW_PEN);
    second.reset();
}

TEST_F(CanvasInputTest, RefusedDropsGiveTheirTexts)
{
    std::vector<std::wstring> shown;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
        if (r.kind == platform::ModalRequest::Kind::MessageBox)
            shown.push_back(r.text);
        return IDOK;
    });
    QTemporaryDir dir;
    auto file = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path.toStdWString();
    };
    const std::wstring longName = file(QString(124, QLatin1Char('n')) + ".png", "x");  // 128 characters
    const std::wstring empty = file("empty.png", "");
    const std::wstring listed = file("listed.png", "png");
    const std::wstring fresh = file("fresh.png", "png");
    canvas->AddContentPage(L"listed.png", L"", L"Whiteboard", FALSE, FALSE);
    std::vector<std::wstring> opened;
    SetDropOpener([&](CViewBoard&, const std::wstring& path, int first) {
        opened.push_back(path + (first ? L"*" : L""));
        return 1;
    });

    // Dropped files are refused below authority 2.
    CCanvasInput* input = CCanvasInput::Of(*canvas);
    input->DropFiles({fresh});
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(opened.empty());
    GetBoardSettings().authorityMode = 2;

    struct Case {
        std::vector<std::wstring> files;
        std::wstring text;
        std::size_t opens;
    };
    const Case cases[] = {
        {{longName}, platform::FormatW(LangText(1074).c_str(), 128), 0},
        {{empty}, LangText(1107), 0},
        {{dir.filePath("missing.png").toStdWString()}, LangText(1107), 0},
        {{listed}, LangText(1012), 0},
        {{listed, listed}, LangText(1012), 0},
        {{listed, fresh}, LangText(1050), 1},
        {{fresh, longName, listed}, platform::FormatW(LangText(1074).c_str(), 128), 1},
    };
    for (const Case& c : cases) {
        shown.clear();
        opened.clear();
        // Through the viewport's real drop event.
        QMimeData mime;
        QList<QUrl> urls;
        for (const std::wstring& f : c.files)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdWString(f)));
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas->viewport(), &drop);
        ASSERT_EQ(shown.size(), 1u) << c.files.size();
        EXPECT_FALSE(c.text.empty());
        EXPECT_EQ(shown[0], c.text);
        EXPECT_EQ(opened.size(), c.opens) << shown[0];
    }
    // A fresh file opens with the first flag and shows nothing.
    shown.clear();
    opened.clear();
    input->DropFiles({fresh});
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], fresh + L"*");
}

TEST_F(CanvasInputTest, PageColourPickedFromThePage)
{
    Use(DRAW_FILLED_RECTANGLE);
    Shape({100, 100, 300, 300}, 1);
    std::vector<bool> pickEnabled;
    SetPageMenuRunner([&](QMenu& menu, QPoint) -> UINT {
        const auto actions = menu.actions();
        EXPECT_EQ(actions.size(), 2);
        pickEnabled.push_back(actions.size() == 2 && actions[1]->isEnabled());
        return ID_PAGE_COLOUR_FROM_IMAGE;
    });
    // On a whiteboard page the pick is greyed.
    Mouse(QEvent::MouseButtonPress, {500, 500}, Qt::RightButton, Qt::RightButton);
    ASSERT_EQ(pickEnabled.size(), 1u);
    EXPECT_FALSE(pickEnabled[0]);
    CCanvasInput* input = CCanvasInput::Of(*canvas);
    EXPECT_FALSE(input->IsColourPickMode());
    // The command itself: the next left click takes the page colour from the layer.
    input->OnCommand(ID_PAGE_COLOUR_FROM_IMAGE);
    ASSERT_TRUE(input->IsColourPickMode());
    const std::size_t count = Drawing().GetCount();
    Press({200, 200});
    Release({200, 200});
    EXPECT_FALSE(input->IsColourPickMode());
    EXPECT_EQ(Drawing().GetCount(), count);  // the click drew nothing
    EXPECT_EQ(ContentsListOf(canvas->GetContentsList())->GetPageColour(), RGB(200, 0, 0));
}
