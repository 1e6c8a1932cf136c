// The message box on real screens of 1024 x 768 and 1600 x 1000 (Xvfb): the longest
// texts of each language table, their placeholders filled with the long server folders
// and recording paths a hand-in names, and a list of failed files taller than the
// screen. Each box lies inside the screen with its buttons, draws its whole text, and a
// person's click on its first button ends it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/ModalService.h"
#include "testing/ChildProcess.h"
#include "testing/TestFolder.h"
#include "testing/XTestInput.h"
#include "testing/XvfbServer.h"

namespace {

using namespace std::chrono_literals;

constexpr int kLanguages[] = {1042, 1033, 1041, 2052};
// The texts of each table a test shows: its longest ones once filled in.
constexpr std::size_t kLongestPerTable = 6;

// The values a text's placeholders take: the longest a person meets. A hand-in names a
// student's folder on the server and the recording kept on the PC.
QString Filled(QString text)
{
    static const QString folders[] = {
        QStringLiteral("DocFiles\\_NOTE_\\HANBIT-T01\\[1학년 3반]박서연(HANBIT-S02)_HANBIT-T01\\"),
        QStringLiteral("/home/hanbit-t01/.local/share/Inkvale/Record/[1학년 3반]박서연(HANBIT-S02)"
                       "-2026-12-16_04-43-18-Wednesday-lesson-recording.mp4"),
    };
    static const QRegularExpression placeholder(QStringLiteral("%(-?[0-9]*)(\\.[0-9]+)?([sdf])"));
    QString out;
    int from = 0;
    int nth = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from);
        const QString kind = m.captured(3);
        out += kind == QLatin1String("s") ? folders[nth++ % 2]
               : kind == QLatin1String("d") ? QStringLiteral("2147483647")
                                            : QStringLiteral("65535.9");
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

// The table of a language as the language module reads it: "<id><tab><text>" lines,
// "\n" and "\t" escaped.
std::map<int, QString> ReadTable(int language)
{
    std::map<int, QString> table;
    std::ifstream in(QCoreApplication::applicationDirPath().toStdString() + "/VarskLang/" +
                         std::to_string(language) + ".txt",
                     std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos || tab == 0)
            continue;
        std::string text;
        for (std::size_t i = tab + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char next = line[++i];
                text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
            } else if (line[i] != '\r') {
                text += line[i];
            }
        }
        table[std::atoi(line.substr(0, tab).c_str())] = QString::fromStdString(text);
    }
    return table;
}

// The longest texts of a table once their placeholders are filled.
std::vector<QString> LongestTexts(int language)
{
    std::vector<QString> texts;
    for (const auto& [id, text] : ReadTable(language))
        texts.push_back(Filled(text));
    std::stable_sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    texts.resize(std::min(texts.size(), kLongestPerTable));
    return texts;
}

// The files a failed transfer lists, one a line: taller than any screen.
QString TallText()
{
    QString text = QStringLiteral("다음 파일을 올리지 못했습니다.\n");
    for (int i = 1; i <= 80; ++i)
        text += QStringLiteral("DocFiles\\_NOTE_\\HANBIT-T01\\[1학년 3반]박서연(HANBIT-S02)_HANBIT-T01\\수업-%1.mp4\n")
                    .arg(i);
    return text + QStringLiteral("끝.");
}

struct Shown {
    QRect box;
    QRect screen;
    QRect button;
    std::string text;
};

QRect ParseRect(std::istringstream& in)
{
    int x = 0, y = 0, w = 0, h = 0;
    in >> x >> y >> w >> h;
    return QRect(x, y, w, h);
}

// Reads the peer's lines up to the one that starts with `word`; the box's description
// lines on the way are kept in `shown`.
std::string ReadUntil(ChildProcess& peer, const std::string& word, Shown& shown)
{
    for (;;) {
        const std::string line = peer.ReadLine(60s);
        if (line.empty())
            return {};
        std::istringstream in(line);
        std::string kind;
        std::size_t n = 0;
        in >> kind >> n;
        if (kind == "BOX")
            shown.box = ParseRect(in);
        else if (kind == "SCREEN")
            shown.screen = ParseRect(in);
        else if (kind == "BUTTON")
            shown.button = ParseRect(in);
        else if (kind == "TEXT")
            std::getline(in >> std::ws, shown.text);
        if (kind == word)
            return line;
    }
}

// Shows `texts` one after the other with `skin` in `language` on `xvfb`; for each box
// checks what a person sees and clicks its first button.
void ShowEach(XvfbServer& xvfb, QSize size, const std::string& skin, int language, const std::vector<QString>& texts)
{
    const QRect screen(QPoint(0, 0), size);
    TestFolder folder;
    std::string all;
    for (const QString& text : texts)
        all += text.toStdString() + '\0';
    TestFolder::Write(folder / "texts", all);
    XTestInput person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    ChildProcess peer({QCoreApplication::applicationDirPath().toStdString() + "/message_box_peer", xvfb.Display(),
                       skin, std::to_string(language), (folder / "texts").string()});
    for (std::size_t n = 0; n < texts.size(); ++n) {
        SCOPED_TRACE(testing::Message() << skin << " " << language << " box " << n << ": "
                                        << texts[n].left(60).toStdString());
        Shown shown;
        ASSERT_FALSE(ReadUntil(peer, "TEXT", shown).empty()) << "the box was not shown";
        const std::string title = "box-" + std::to_string(language) + "-" + std::to_string(n);
        const auto window = person.WaitForWindow(title, 30s);
        ASSERT_TRUE(window.has_value()) << title;
        const QRect onScreen(window->x, window->y, window->width, window->height);
        EXPECT_TRUE(screen.contains(shown.screen)) << "the free area is the screen's";
        EXPECT_TRUE(screen.contains(onScreen) && shown.screen.contains(onScreen))
            << "box " << onScreen.x() << "," << onScreen.y() << " " << onScreen.width() << "x" << onScreen.height();
        EXPECT_TRUE(screen.contains(shown.button))
            << "button " << shown.button.x() << "," << shown.button.y();
        EXPECT_TRUE(onScreen.contains(shown.button));
        EXPECT_EQ(shown.text, "ok");
        person.Click(shown.button.center().x(), shown.button.center().y());
        const std::string result = ReadUntil(peer, "RESULT", shown);
        const int expected = n % 3 == 2 ? IDYES : IDOK;
        EXPECT_EQ(result, "RESULT " + std::to_string(n) + " " + std::to_string(expected))
            << "a click on the first button ends the box";
    }
}

}  // namespace

TEST(MessageBoxOnScreen, TheLongestTextsOfEveryTableFitBothScreensWithTheirButtons)
{
    for (const auto [width, height] : {std::pair{1024, 768}, std::pair{1600, 1000}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        XvfbServer xvfb(width, height);
        ASSERT_TRUE(xvfb.Running());
        for (const int language : kLanguages) {
            std::vector<QString> texts = LongestTexts(language);
            ASSERT_EQ(texts.size(), kLongestPerTable) << language;
            if (language == 1042)
                texts.push_back(TallText());
            ShowEach(xvfb, QSize(width, height), "inkvale", language, texts);
        }
        // The board library's boxes have a skin of their own.
        ShowEach(xvfb, QSize(width, height), "board", 1033, LongestTexts(1033));
    }
}
