// The suite's message box as a person meets it, in a process of its own on a real X
// display:
//   message_box_peer DISPLAY SKIN LANGUAGE TEXTS
// loads the skin SKIN ("inkvale": the main program's, "board": the board library's) with
// the UI language LANGUAGE and shows one box after the other for each text of the file
// TEXTS (UTF-8, the texts separated by NUL characters). The box of text N has the
// caption "box-LANGUAGE-N" and the styles cycle through OK, OK/Cancel and Yes/No. While
// a box is open the peer prints, on one line each:
//   BOX N <x> <y> <width> <height>      the box on the screen
//   SCREEN N <x> <y> <width> <height>   the screen's free area
//   BUTTON N <x> <y> <width> <height>   the first button on the screen
//   TEXT N ok | TEXT N cut <why>        whether the text is drawn whole
// and, once the box has ended (a person clicks a button),
//   RESULT N <result>
// Exits 0 after the last box; no box waits longer than 60 s.
#include <QApplication>
#include <QScreen>
#include <QStyleHints>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "InkvaleTestSupport.h"
#include "platform/ui/Window.h"
#include "uikit/CustMessageBox.h"

namespace {

constexpr int kDeadlineMs = 60000;
constexpr UINT kStyles[] = {MB_OK | MB_ICONINFORMATION, MB_OKCANCEL | MB_ICONWARNING, MB_YESNO | MB_ICONQUESTION};

std::string Rect(const QRect& r)
{
    return std::to_string(r.x()) + " " + std::to_string(r.y()) + " " + std::to_string(r.width()) + " " +
           std::to_string(r.height());
}

QRect GlobalRect(const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); }

// Whether the box draws all of its text: the text control holds the whole text, the
// lines it draws (wrapped at its width, with the font's leading, as it paints) fit its
// rectangle, and that rectangle lies in the box, or in a pane of the box that scrolls
// over all of it.
std::string TextVerdict(QWidget& box, const QString& expected)
{
    CStaticColorEx* label = nullptr;  // the kit's controls have no meta-object of their own
    for (QWidget* child : box.findChildren<QWidget*>())
        label = label ? label : dynamic_cast<CStaticColorEx*>(child);
    if (!label)
        return "cut no text control";
    if (label->GetWindowText() != expected)
        return "cut the control holds another text";
    const QFont font = label->font();
    const RECT drawn = CalcTextRect(font, expected, RECT{0, 0, label->width(), 0},
                                    DT_CALCRECT | DT_WORDBREAK | DT_EXTERNALLEADING | DT_EDITCONTROL);
    if (drawn.Width() > label->width() || drawn.Height() > label->height())
        return "cut the text needs " + std::to_string(drawn.Width()) + " x " + std::to_string(drawn.Height()) +
               " in " + std::to_string(label->width()) + " x " + std::to_string(label->height());
    const QRect boxRect = GlobalRect(box);
    if (auto* pane = qobject_cast<QScrollArea*>(label->parentWidget() ? label->parentWidget()->parentWidget()
                                                                      : nullptr)) {
        if (!boxRect.contains(GlobalRect(*pane)))
            return "cut the scrolling pane leaves the box";
        const int reach = pane->verticalScrollBar()->maximum() + pane->viewport()->height();
        if (reach < label->height() || label->width() > pane->viewport()->width())
            return "cut the pane does not scroll over the whole text";
        return "ok";
    }
    if (!boxRect.contains(GlobalRect(*label)))
        return "cut the text control leaves the box";
    return "ok";
}

std::vector<QString> ReadTexts(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    std::vector<QString> texts;
    std::istringstream parts(all.str());
    for (std::string part; std::getline(parts, part, '\0');)
        texts.push_back(QString::fromStdString(part));
    return texts;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    ::setenv("DISPLAY", argv[1], 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    // A person reads a box before clicking it; the test clicks as soon as it shows. Two
    // clicks on buttons at the same place of successive boxes stay two clicks (within
    // the double-click interval Qt would take the second press for a double click).
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(1);
    const std::string skin = argv[2];
    const auto language = static_cast<LANGID>(std::atoi(argv[3]));
    if (skin == "inkvale")
        inktest::LoadInkvaleSkin(language);
    else
        kittest::LoadBoardSkin(language);
    const std::vector<QString> texts = ReadTexts(argv[4]);
    if (texts.empty())
        return 2;

    for (std::size_t n = 0; n < texts.size(); ++n) {
        const std::wstring text = texts[n].toStdWString();
        const std::wstring caption = L"box-" + std::to_wstring(language) + L"-" + std::to_wstring(n);
        CCustMessageBox box(nullptr, text.c_str(), caption.c_str(), kStyles[n % std::size(kStyles)]);
        // Once the box is on the screen (its window mapped), it is described.
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, &app, [&] {
            if (!box.isVisible() || !box.windowHandle() || !box.windowHandle()->isExposed())
                return;
            look.stop();
            const QWidget* first = platform::GetDlgItem(&box, CCustMessageBox::ModuleSkin().firstRow);
            const QScreen* screen = box.screen();
            std::printf("BOX %zu %s\n", n, Rect(box.frameGeometry()).c_str());
            std::printf("SCREEN %zu %s\n", n, Rect(screen ? screen->availableGeometry() : QRect()).c_str());
            std::printf("BUTTON %zu %s\n", n, first ? Rect(GlobalRect(*first)).c_str() : "0 0 0 0");
            std::printf("TEXT %zu %s\n", n, TextVerdict(box, texts[n]).c_str());
            std::fflush(stdout);
        });
        look.start();
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &app, [&] { box.EndDialog(-1); });
        deadline.start(kDeadlineMs);
        const int result = static_cast<int>(box.DoModal());
        std::printf("RESULT %zu %d\n", n, result);
        std::fflush(stdout);
    }
    return 0;
}
