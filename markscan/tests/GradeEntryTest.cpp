// Grade entry: the grade rules, the grade dialog, and the numeric box's key filter
// and paste.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "markscan/GetGradeDlg.h"
#include "markscan/NumericEdit.h"
#include "markscan/tests/SheetFixture.h"

namespace {

using sheet::Answers;
using sheet::Result;
using sheet::Text;

class GradeEntry : public sheet::SheetTest {};

TEST_F(GradeEntry, GradeTextIsDigitsWithOneInnerPoint)
{
    const struct {
        const wchar_t* text;
        bool ok;
    } cases[] = {{L"10", true},  {L"0", true},   {L"9.5", true},  {L"007.25", true}, {L"", false},
                 {L".5", false}, {L"5.", false}, {L"1.2.3", false}, {L"-1", false},  {L"1e2", false},
                 {L" 1", false}, {L"1,5", false}, {L"٣", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsGradeText(c.text), c.ok) << platform::FormatA("%S", c.text);
}

// For a question worth 10: what the OK button accepts, and the box it shows otherwise.
TEST_F(GradeEntry, OkButtonValidatesTheGrade)
{
    const struct {
        const wchar_t* typed;
        const wchar_t* grade;  // null: refused
        UINT box;
    } cases[] = {
        {L"10", L"10", 0},       {L" 7.5\t", L"7.5", 0}, {L"0", L"0", 0},       {L"10.0", L"10.0", 0},
        {L"10.1", nullptr, 1709}, {L".5", nullptr, 1709}, {L"5.", nullptr, 1709}, {L"1.2.3", nullptr, 1709},
        {L"", nullptr, 1708},     {L"   ", nullptr, 1708},  {L"7 OR 1=1", nullptr, 1709},
        {L"000000000000000000000000000000000000000000000000000000000000000001", nullptr, 1709},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::FormatA("%S", c.typed));
        Answers answers;
        CGetGradeDlg dialog(state, 4, &host);
        dialog.GradeEdit().setText(QString::fromWCharArray(c.typed));
        const BOOL accepted = dialog.ValidateGrade();
        EXPECT_EQ(accepted, c.grade != nullptr);
        if (c.grade) {
            EXPECT_EQ(dialog.GradeText(), c.grade);
            EXPECT_TRUE(answers.requests.empty());
        } else {
            const std::wstring expected = c.box == 1709 ? Text(1709, 10.0) : Text(1708);
            EXPECT_EQ(answers.BoxTexts(), std::vector<std::wstring>{expected});
            EXPECT_EQ(answers.requests.at(0).style, MB_ICONINFORMATION);
            EXPECT_EQ(answers.requests.at(0).caption, L"");
        }
    }
}

// A grade goes unquoted into the brand statement: without its question it must
// still be a number.
TEST_F(GradeEntry, GradeOfAnUnknownQuestionIsStillANumber)
{
    for (const auto& [typed, accepted] : {std::pair{L"12.5", true}, std::pair{L"0 or 1=1", false},
                                          std::pair{L"1;", false}, std::pair{L"99999", true}}) {
        Answers answers;
        CGetGradeDlg dialog(state, 42, &host);
        dialog.GradeEdit().setText(QString::fromWCharArray(typed));
        EXPECT_EQ(dialog.ValidateGrade(), accepted) << platform::FormatA("%S", typed);
        EXPECT_EQ(answers.BoxTexts().size(), accepted ? 0u : 1u);
    }
}

TEST_F(GradeEntry, DialogShowsPromptAndStoredGrade)
{
    state.m_taskResults = {Result(4, L"essay", 1, L"6.5")};
    Answers answers;
    answers.onDialog = [](platform::ModalRequest& r) {
        auto* dialog = dynamic_cast<CGetGradeDlg*>(r.dialog);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return IDCANCEL;
        EXPECT_EQ(dialog->Prompt().text().toStdWString(), L"4번 문제에 대한 점수를 입력하세요.");
        EXPECT_EQ(dialog->GradeEdit().text(), QStringLiteral("6.5"));
        EXPECT_FALSE(dialog->GradeEdit().AllowsNegative());
        EXPECT_EQ(dialog->GradeEdit().MaxDecimalPlaces(), 6);
        EXPECT_EQ(r.caption, L"점수 등록");
        return IDCANCEL;
    };
    CGetGradeDlg dialog(state, 4, &host);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(answers.requests.size(), 1u);
}

// The key filter, by what the key does. Box: text, selection, negatives allowed.
TEST(NumericKeyFilter, Table)
{
    const auto box = [](std::wstring text, int start, int end, bool negative = true) {
        NumericBox b;
        b.text = std::move(text);
        b.selStart = start;
        b.selEnd = end;
        b.allowNegative = negative;
        return b;
    };
    const struct {
        const char* name;
        NumericKey key;
        NumericBox box;
        KeyVerdict verdict;
    } cases[] = {
        {"navigation", NumericKey::Control, box(L"1.5", 1, 1), KeyVerdict::Pass},
        {"clipboard", NumericKey::Clipboard, box(L"-1", 0, 0), KeyVerdict::Pass},
        {"space", NumericKey::Space, box(L"", 0, 0), KeyVerdict::RefuseBeep},
        {"letter", NumericKey::Other, box(L"", 0, 0), KeyVerdict::Refuse},
        {"digit into empty", NumericKey::Digit, box(L"", 0, 0), KeyVerdict::Pass},
        {"digit, 5 decimals", NumericKey::Digit, box(L"1.12345", 7, 7), KeyVerdict::Pass},
        {"seventh decimal", NumericKey::Digit, box(L"1.123456", 8, 8), KeyVerdict::RefuseBeep},
        {"seventh decimal over a selection", NumericKey::Digit, box(L"1.123456", 7, 8), KeyVerdict::Pass},
        {"digit before the point", NumericKey::Digit, box(L"1.123456", 1, 1), KeyVerdict::Pass},
        {"digit before the sign", NumericKey::Digit, box(L"-5", 0, 0), KeyVerdict::RefuseBeep},
        {"digit over the sign", NumericKey::Digit, box(L"-5", 0, 1), KeyVerdict::Pass},
        {"decimal into empty", NumericKey::Decimal, box(L"", 0, 0), KeyVerdict::Pass},
        {"first decimal", NumericKey::Decimal, box(L"12", 2, 2), KeyVerdict::Pass},
        {"second decimal", NumericKey::Decimal, box(L"1.2", 3, 3), KeyVerdict::RefuseBeep},
        {"decimal at the point", NumericKey::Decimal, box(L"1.2", 1, 1), KeyVerdict::Pass},
        {"decimal over the point", NumericKey::Decimal, box(L"1.2", 0, 3), KeyVerdict::Pass},
        {"minus, negatives off", NumericKey::KeypadMinus, box(L"", 0, 0, false), KeyVerdict::RefuseBeep},
        {"minus into empty", NumericKey::KeypadMinus, box(L"", 0, 0), KeyVerdict::Pass},
        {"minus at the start", NumericKey::KeypadMinus, box(L"12", 0, 0), KeyVerdict::Pass},
        {"minus after a digit", NumericKey::KeypadMinus, box(L"12", 1, 1), KeyVerdict::RefuseBeep},
        {"second minus", NumericKey::KeypadMinus, box(L"-12", 0, 0), KeyVerdict::RefuseBeep},
        {"minus over the sign", NumericKey::KeypadMinus, box(L"-12", 0, 1), KeyVerdict::Pass},
        {"minus before the point", NumericKey::KeypadMinus, box(L".5", 0, 0), KeyVerdict::RefuseBeep},
    };
    for (const auto& c : cases) {
        NumericBox b = c.box;
        b.maxDecimals = 6;
        EXPECT_EQ(FilterNumericKey(c.key, b), c.verdict) << c.name;
    }
    NumericBox noDecimals;
    noDecimals.text = L"3";
    noDecimals.selStart = noDecimals.selEnd = 1;
    noDecimals.maxDecimals = 0;
    EXPECT_EQ(FilterNumericKey(NumericKey::Decimal, noDecimals), KeyVerdict::RefuseBeep);
}

TEST(NumericPaste, Table)
{
    const struct {
        const char* name;
        const wchar_t* text;
        int start;
        int end;
        bool negative;
        const wchar_t* clipboard;
        bool changed;
        bool beep;
        const wchar_t* result;
        int caret;
    } cases[] = {
        {"number then letters", L"", 0, 0, false, L"  12.345abc", true, false, L"12.345", 6},
        {"tab and number", L"", 0, 0, false, L"\t7", true, false, L"7", 1},
        {"negative refused", L"", 0, 0, false, L"-5", false, false, L"", 0},
        {"negative allowed", L"", 0, 0, true, L" -5.5", true, false, L"-5.5", 4},
        {"negative not at start", L"1", 1, 1, true, L"-5", false, false, L"", 0},
        {"nothing numeric", L"9", 1, 1, false, L"abc", false, false, L"", 0},
        {"into the middle", L"19", 1, 1, false, L"23", true, false, L"1239", 3},
        {"over a selection", L"1999", 1, 3, false, L"5", true, false, L"159", 2},
        {"second point dropped", L"1.5", 3, 3, false, L"2.75", true, false, L"1.52", 4},
        {"point replaced", L"1.5", 1, 2, false, L"2.75", true, false, L"12.755", 5},
        {"decimals cut", L"1.12345", 7, 7, false, L"678", true, false, L"1.123456", 8},
        {"after a sign", L"-1", 2, 2, true, L"2", false, true, L"", 0},
        {"second point only", L"", 0, 0, false, L"1.2.3", true, false, L"1.2", 3},
    };
    for (const auto& c : cases) {
        NumericBox box;
        box.text = c.text;
        box.selStart = c.start;
        box.selEnd = c.end;
        box.allowNegative = c.negative;
        const PasteResult r = PasteNumber(box, c.clipboard);
        EXPECT_EQ(r.changed, c.changed) << c.name;
        EXPECT_EQ(r.beep, c.beep) << c.name;
        if (c.changed) {
            EXPECT_EQ(r.text, c.result) << c.name;
            EXPECT_EQ(r.caret, c.caret) << c.name;
        }
    }
}

// The real box with key presses and the clipboard.
TEST_F(GradeEntry, NumericBoxTakesOnlyANumber)
{
    CNumericEdit edit(&host);
    edit.SetAllowNegative(false);
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("1a2 b"));
    EXPECT_EQ(edit.text(), QStringLiteral("12"));
    EXPECT_EQ(edit.BeepCount(), 1);  // the space
    QTest::keyClick(&edit, Qt::Key_Period);
    QTest::keyClicks(&edit, QStringLiteral("1234567"));
    EXPECT_EQ(edit.text(), QStringLiteral("12.123456"));
    EXPECT_EQ(edit.BeepCount(), 2);  // the seventh decimal
    QTest::keyClick(&edit, Qt::Key_Minus, Qt::KeypadModifier);
    QTest::keyClick(&edit, Qt::Key_Minus);
    EXPECT_EQ(edit.text(), QStringLiteral("12.123456"));
    EXPECT_EQ(edit.BeepCount(), 3);  // keypad minus only
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), QStringLiteral("2.12345"));

    edit.clear();
    QApplication::clipboard()->setText(QStringLiteral("  12.345abc"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("12.345"));
    EXPECT_EQ(edit.cursorPosition(), 6);
    QApplication::clipboard()->setText(QStringLiteral("-3"));
    edit.selectAll();
    edit.OnPaste();
    EXPECT_EQ(edit.text(), QStringLiteral("12.345"));
}

}  // namespace
