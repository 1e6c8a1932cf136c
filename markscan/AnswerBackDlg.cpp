#include "markscan/AnswerBackDlg.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPointer>

#include "markscan/AttemptClock.h"
#include "markscan/EstimateMngr.h"
#include "markscan/KeptSheets.h"
#include "markscan/LiveWait.h"
#include "markscan/MarkscanSkin.h"
#include "markscan/SheetSeal.h"
#include "markscan/Submission.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/SessionTimings.h"
#include "platform/TextCodec.h"
#include "platform/ui/RectConvert.h"
#include "uikit/DrawText.h"
#include "uikit/Language.h"
#include "uikit/NineGrid.h"
#include "uikit/SysColors.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kDisabledText = RGB(191, 191, 191);
constexpr COLORREF kTitleText = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kTitleTop = 34;
constexpr int kTitleHeight = 40;
constexpr int kViewTop = 74;
constexpr int kSubmitBand = 30;  // the submit button's height for a caption of one line
constexpr int kSubmitTextMargin = 6;  // between the submit button's caption and its sides
constexpr int kSubmitTextPadding = 4;  // above and below a caption of more lines
constexpr int kSubmitFaceCorner = 6;  // the face's corners, kept as they are when it is fitted
constexpr UINT kSubmitTextFormat = DT_EDITCONTROL | DT_WORDBREAK | DT_CENTER;
constexpr int kTitleBand = 33;
// "The answers are not submitted. ..." (No at the end of the time).
constexpr UINT kNotSubmittedText = 1920;
constexpr UINT kSubmittedElsewhereText = 1960;  // the task was submitted already: nothing stored
// "This test is being submitted from another computer right now. ..." (its attempt lock
// held by another session all the wait): nothing stored, the answers stay kept.
constexpr UINT kBeingSubmittedElsewhereText = 1932;
// "The answers you gave at an earlier start ... are back on the answer sheet ..."
constexpr UINT kRestoredText = 1921;
// "The answers kept ... are not as this program kept them ... (%s). The test had begun,
// so it is closed ..." and, for a test without a time, "... Only the answers this
// program can vouch for are back ...".
constexpr UINT kKeptAlteredClosedText = 1930;
constexpr UINT kKeptAlteredText = 1931;
// "The answers could not be kept on this computer (%s). ..."
constexpr UINT kKeepFailedText = 1923;
// A kept sheet, or the keeping of one, that the account's key cannot vouch for.
constexpr UINT kKeptUncheckedText = 1934;
constexpr UINT kKeepKeyFailedText = 1935;
// "%s\n(the score could not be read)"
constexpr UINT kScoreUnreadText = 1927;
// How often, in seconds, the countdown keeps the attempt's time with the sheet.
constexpr std::int64_t kKeepTimeEvery = 5;

std::int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(platform::Now().time_since_epoch()).count();
}

// The clock that only moves forward, in whole seconds: a second counts when it turns.
std::int64_t SteadySeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(platform::SteadyNow().time_since_epoch()).count();
}

QString SubmitCaption()
{
    std::wstring caption = L"답안지 제출";
    LoadLangString(1608, caption);
    return QString::fromStdWString(caption);
}

}  // namespace

CAnswerBackDlg::CAnswerBackDlg(CMarkscanState& state, QWidget* parent)
    : CCommonPopup(IDD_ANSWER_BACK, parent), m_state(state)
{
    // A child of the host window, not a window of its own.
    setWindowFlags(Qt::Widget);
    m_frameSkin = FrameSkin{kMsSkinPopupBg, kMsFont9, 6};
    m_countdown.setInterval(1000);
    QObject::connect(&m_countdown, &QTimer::timeout, this, [this] { OnCountdownTick(); });
}

CAnswerBackDlg::~CAnswerBackDlg()
{
    m_countdown.stop();
    if (IsWindowCreated())
        DestroyWindow();
}

void CAnswerBackDlg::PreInitDialog() { CCommonPopup::PreInitDialog(); }

BOOL CAnswerBackDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    CreateControls();
    setWindowTitle(LangQString(1607));
    EnableResize(FALSE);
    m_dragEnabled = false;
    return TRUE;
}

void CAnswerBackDlg::CreateControls()
{
    const RECT client = platform::ToRECT(rect());
    const SkinLayoutItem& layout = GetSkinLayout(kLayoutSubmit);
    m_submit.Create(SubmitCaption(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | BS_MULTILINE,
                    CalcAnchoredRect(client, layout), this, IDC_SUBMIT);
    m_submitFace = layout.bitmap;
    m_submitFrames = layout.frames;
    m_submit.SetImage(layout.bitmap, layout.frames);
    if (const auto& font = GetSkinFont(kMsFont9Bold).font)
        m_submit.setFont(*font);
    m_submit.SetTextColors(kBlack, kDisabledText);
    m_submit.SetTextMargins(kSubmitTextMargin, 0, kSubmitTextMargin, 0);

    m_viewHost = new CDFVCtrl(
        [this] {
            return std::make_unique<CDFVDocTemplate>(
                IDR_ANSWER_VIEW, [] { return std::make_unique<CDocumentEx>(); }, [] { return new CDFVFrameWnd; },
                [this](QWidget* parent) {
                    m_view = new CAnswerBackScroolView(m_state, [this] { UpdateTitle(); }, parent);
                    m_view->SetOnAnswered([this] { KeepAnswers(); });
                    return m_view;
                });
        },
        this);
    platform::SetDlgCtrlID(m_viewHost, static_cast<int>(IDC_VIEW_HOST));
    m_viewHost->setGeometry(1, kViewTop, std::max(0, width() - 2), std::max(0, height() - kViewTop - kSubmitBand));
    m_viewHost->show();
    m_viewHost->CreateInWindow(this);

    m_title.Create(QString(), WS_CHILD | SS_OWNERDRAW, RECT{0, 0, width(), 20}, this, 0xFFFF);
    m_title.SetBackground(CStaticColorEx::kFrameRect, kWhite, CLR_NONE_KIT);
    m_title.SetTextColor(kTitleText);
    m_title.SetTextMargins(RECT{0, 4, 0, 4});
    m_title.SetTextAlign(1);
    m_title.SetMultiLine(TRUE);
    if (const auto& font = GetSkinFont(kMsFont10).font)
        m_title.setFont(*font);
    m_title.show();
    Layout(width(), height());
}

// The submit button spans the sheet's width at its foot, as tall as its caption needs:
// a caption wider than the sheet (the countdown's, in the main program's side panel of
// 200 pixels) goes on over more lines and shows whole, never cut at the sheet's edge.
void CAnswerBackDlg::Layout(int cx, int cy)
{
    if (m_submit.IsWindowCreated()) {
        const int width = std::max(1, cx);
        m_submitBand = SubmitBandFor(width);
        FitSubmitFace(width, m_submitBand);
        m_submit.setGeometry(0, cy - m_submitBand, width, m_submitBand);
    }
    if (m_title.IsWindowCreated())
        m_title.setGeometry(1, kTitleTop, std::max(0, cx - 2), kTitleHeight);
    if (m_viewHost) {
        m_viewHost->setGeometry(1, kViewTop, std::max(0, cx - 2), std::max(0, cy - kViewTop - m_submitBand));
        m_viewHost->update();
    }
}

int CAnswerBackDlg::SubmitBandFor(int width) const
{
    const RECT area{0, 0, std::max(1, width - 2 * kSubmitTextMargin), 0};
    const RECT caption = CalcTextRect(m_submit.font(), m_submit.text(), area, kSubmitTextFormat);
    return std::max(kSubmitBand, caption.Height() + 2 * kSubmitTextPadding);
}

// The skin's face of the submit button, each of its frames drawn over the button's size
// as a nine-grid: the corners as they are, the edges and the middle repeated between them.
void CAnswerBackDlg::FitSubmitFace(int width, int height)
{
    if (!m_submitFace || m_submitFace->isNull() || m_submitFrames < 1 ||
        QSize(width, height) == m_submitFaceSize)
        return;
    m_submitFaceSize = QSize(width, height);
    const std::vector<QImage> frames = SplitStrip(*m_submitFace, m_submitFrames);
    const int frameWidth = frames.front().width();
    const int frameHeight = frames.front().height();
    const int corner = std::min({kSubmitFaceCorner, frameWidth / 3, frameHeight / 3});
    const int right = frameWidth - corner;
    const int bottom = frameHeight - corner;
    const RECT cells[9] = {{0, 0, corner, corner},          {corner, 0, right, corner},
                           {right, 0, frameWidth, corner},  {0, corner, corner, bottom},
                           {corner, corner, right, bottom}, {right, corner, frameWidth, bottom},
                           {0, bottom, corner, frameHeight}, {corner, bottom, right, frameHeight},
                           {right, bottom, frameWidth, frameHeight}};
    QImage strip(width * m_submitFrames, height, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (int frame = 0; frame < m_submitFrames; ++frame) {
        painter.save();
        painter.translate(frame * width, 0);
        painter.setClipRect(0, 0, width, height);
        DrawNineGrid(painter, frames[static_cast<std::size_t>(frame)], cells, width, height);
        painter.restore();
    }
    painter.end();
    m_submit.SetImage(&strip, m_submitFrames);
}

void CAnswerBackDlg::SetSubmitCaption(const QString& caption)
{
    if (!m_submit.IsWindowCreated())
        return;
    m_submit.SetWindowText(caption);
    // Only a caption that needs another height moves the rows above the button: the
    // countdown's tick each second repaints the button alone.
    if (SubmitBandFor(std::max(1, width())) != m_submitBand)
        Layout(width(), height());
}

LRESULT CAnswerBackDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        // A press in the title band moves the popup only while dragging is on.
        if (!m_dragEnabled && GET_Y_LPARAM(lParam) < kTitleBand)
            return CBaseDlg::WindowProc(message, wParam, lParam);
        break;
    case WM_TIMER:
        if (wParam == kCountdownTimer) {
            OnCountdownTick();
            return 0;
        }
        break;
    case WM_SIZE: {
        const LRESULT result = CCommonPopup::WindowProc(message, wParam, lParam);
        Layout(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return result;
    }
    default:
        break;
    }
    return CCommonPopup::WindowProc(message, wParam, lParam);
}

BOOL CAnswerBackDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_SUBMIT && HIWORD(wParam) == BN_CLICKED) {
        ConfirmSubmit();
        return TRUE;
    }
    return CCommonPopup::OnCommand(wParam, lParam);
}

void CAnswerBackDlg::OnDestroy()
{
    StopCountdown();
    CCommonPopup::OnDestroy();
    if (m_view)
        m_view->ClearRows();
}

void CAnswerBackDlg::CreateQuestions()
{
    if (m_view)
        m_view->BuildRows();
    // Only the student's own unsubmitted task 1 has its time counted; its time-over flag
    // is the attempt's and stays. Every other view opens the rows an ended countdown closed.
    const bool counted = m_state.m_estimateMode == 0 && m_state.m_submittedCurTask == 0 && m_state.m_task == 1;
    m_state.m_timeOver = counted && m_time.over ? 1 : 0;
    m_scoreUnread = false;
    UpdateControlStates();
    UpdateTitle();
    markscan::SheetTime keptTime;
    // A kept sheet not as this program wrote it is one of an attempt that began.
    bool altered = false;
    if (m_view && m_state.m_estimateMode == 0 && m_state.m_submittedCurTask == 0 && !m_keptSheetOffered) {
        m_keptSheetOffered = true;
        const markscan::AttemptKey attempt = markscan::AttemptOf(m_state, m_state.m_task);
        const std::wstring path = platform::FromUtf8(markscan::KeptSheetPath(attempt));
        markscan::KeptSheetRecord kept;
        std::string keyProblem;
        switch (markscan::ReadKeptSheet(attempt, kept, &keyProblem)) {
        case markscan::KeptSheet::Found:
            // Only what matched its seal was read: the answers the student gave.
            keptTime = kept.time;
            m_paperInk = std::move(kept.ink);
            altered = !kept.whole || (counted && !kept.timed);
            if (markscan::HasAnswer(kept.answers) || markscan::HasInk(m_paperInk)) {
                m_view->PutAnswers(kept.answers);
                if (!altered)
                    platform::MessageBox(this, LangText(kRestoredText), L"", MB_ICONINFORMATION | MB_TOPMOST);
            }
            break;
        case markscan::KeptSheet::Unreadable:
            // Left as it is for a person to look at; nothing of it is taken.
            m_keptUnreadable = true;
            altered = true;
            break;
        case markscan::KeptSheet::Unchecked:
            // Nothing tells that it was changed, nor what it holds: it is left for a
            // person, not taken, and the test is not closed for it.
            m_keptUnreadable = true;
            platform::LogWriteln(FALSE, L"CAnswerBackDlg::CreateQuestions => the kept sheet cannot be checked (the key %s) : %s",
                                 platform::FromUtf8(keyProblem).c_str(), path.c_str());
            platform::MessageBox(this,
                                 platform::FormatW(LangText(kKeptUncheckedText).c_str(), path.c_str(),
                                                   platform::FromUtf8(markscan::SheetSeal::KeyPath()).c_str()),
                                 L"", MB_ICONWARNING | MB_TOPMOST);
            break;
        case markscan::KeptSheet::None: break;
        }
        if (altered) {
            platform::LogWriteln(FALSE, L"CAnswerBackDlg::CreateQuestions => the kept sheet is not as it was kept : %s",
                                 path.c_str());
            platform::MessageBox(this,
                                 platform::FormatW(LangText(counted ? kKeptAlteredClosedText : kKeptAlteredText).c_str(),
                                                   path.c_str()),
                                 L"", MB_ICONWARNING | MB_TOPMOST);
        }
    }
    if (!counted)
        return;
    if (!m_timed) {
        m_timed = true;
        if (keptTime.began > 0) {
            // The time that passed since it was kept counts, also while the program was
            // not running, by the clocks no one at this computer sets: the wall clock,
            // set back or ahead meanwhile, neither gives time nor takes it.
            m_time = keptTime;
            const markscan::TimeBetween between =
                markscan::TimeBetweenReadings(keptTime.at, markscan::ReadClocks(m_state.m_serverClock));
            m_time.ran = keptTime.ran + between.seconds;
            static constexpr const wchar_t* kBy[] = {L"no clock both starts read", L"the classroom server's clock",
                                                     L"the time since this computer's start",
                                                     L"the time since this computer's new start"};
            platform::LogWriteln(FALSE, L"CAnswerBackDlg::CreateQuestions => %lld s between the starts by %s",
                                 static_cast<long long>(between.seconds), kBy[static_cast<int>(between.by)]);
        } else {
            m_time = markscan::SheetTime{NowSeconds(), 0, false, {}};
        }
        m_countFrom = SteadySeconds();
        // A sheet whose time ran out comes back closed, offered for submission only; so
        // does one that does not add up: the attempt began, and nothing tells how long ago.
        if (altered || m_time.over || m_time.ran > LimitSeconds()) {
            m_time.over = true;
            m_state.m_timeOver = 1;
            UpdateControlStates();
            platform::PostMessage(m_state.m_notifyWindow, UM_OMR_TIME_OVER, 0, 0);
        }
        KeepAnswers();
    }
    // The first tick asks for the submission of a sheet whose time ran out, once a window.
    if (!m_overAsked)
        m_countdown.start();
}

std::int64_t CAnswerBackDlg::LimitSeconds() const { return static_cast<std::int64_t>(m_state.m_info.limitTime) * 60; }

std::int64_t CAnswerBackDlg::AttemptElapsed() const
{
    return m_time.ran + std::max<std::int64_t>(0, SteadySeconds() - m_countFrom);
}

void CAnswerBackDlg::StopCountdown() { m_countdown.stop(); }

bool CAnswerBackDlg::ConfirmSubmit()
{
    const UINT text = m_state.m_estimateMode == 0 ? 1613 : 1614;
    const int answer = platform::MessageBox(this, LangText(text), L"", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
    if (answer == IDNO)
        return false;
    platform::PostMessage(m_state.m_notifyWindow, UM_OMR_SUBMIT, 0, static_cast<LPARAM>(m_state.m_estimateMode));
    return true;
}

int CAnswerBackDlg::KeepAnswers(std::string* path, bool sayFailure)
{
    // A sheet kept at an earlier start is written over only once it has been read back:
    // before that (a signal while the paper is fetched) this sheet holds none of it.
    if (!m_view || m_state.m_estimateMode != 0 || m_state.m_submittedCurTask || !m_keptSheetOffered)
        return 0;
    const markscan::AttemptKey attempt = markscan::AttemptOf(m_state, m_state.m_task);
    markscan::KeptSheetRecord sheet{m_view->AnswersOnSheet(), {}, m_paperInk};
    if (m_timed) {
        sheet.time = m_time;
        sheet.time.ran = AttemptElapsed();
        sheet.time.at = markscan::ReadClocks(m_state.m_serverClock);
    }
    const std::string file = markscan::KeptSheetPath(attempt);
    if (path)
        *path = file;
    const bool answered = markscan::HasAnswer(sheet.answers) || markscan::HasInk(sheet.ink);
    // A sheet without an answer is written for the time of a timed attempt, or over one
    // kept before (answers taken back); never over a kept file left for a person.
    std::error_code error;
    if (!answered && (m_keptUnreadable || (!m_timed && !std::filesystem::exists(file, error) && !error)))
        return 0;
    std::string keyProblem;
    if (markscan::KeepSheet(attempt, sheet, &keyProblem)) {
        m_keptUnreadable = false;
        m_keptRan = sheet.time.ran;
        return answered ? 1 : 0;
    }
    m_keptRan = sheet.time.ran;  // tried again with the next answer or after kKeepTimeEvery
    if (!answered) {
        platform::LogWriteln(FALSE, L"CAnswerBackDlg::KeepAnswers => the time of the test could not be kept : %s",
                             platform::FromUtf8(file).c_str());
        return 0;
    }
    if (sayFailure && !m_keepFailureSaid) {
        m_keepFailureSaid = true;
        // A key that cannot be used is named: the sheet's own file is not what is wrong.
        const std::wstring text =
            keyProblem.empty()
                ? platform::FormatW(LangText(kKeepFailedText).c_str(), platform::FromUtf8(file).c_str())
                : platform::FormatW(LangText(kKeepKeyFailedText).c_str(),
                                    platform::FromUtf8(markscan::SheetSeal::KeyPath()).c_str());
        platform::MessageBox(this, text, L"", MB_ICONWARNING | MB_TOPMOST);
    }
    return -1;
}

int CAnswerBackDlg::KeepPaperInk(int row, std::string png)
{
    if (m_state.m_estimateMode != 0 || m_state.m_submittedCurTask || m_state.m_timeOver)
        return 0;
    if (png.empty())
        m_paperInk.erase(row);
    else
        m_paperInk[row] = std::move(png);
    return KeepAnswers();
}

void CAnswerBackDlg::SetTeacherCaption()
{
    if (m_state.m_estimateMode == 1)
        SetSubmitCaption(LangQString(1609));
}

void CAnswerBackDlg::UpdateControlStates()
{
    if (m_view) {
        for (CQuestionWnd* row : m_view->Rows())
            row->UpdateEnable();
    }
    if (m_submit.IsWindowCreated())
        m_submit.setEnabled(!m_submitting && !(m_state.m_estimateMode == 0 && m_state.m_submittedCurTask));
    UpdateTitle();
}

void CAnswerBackDlg::UpdateTitle()
{
    const std::wstring& title = m_state.m_info.title;
    const bool brand = m_state.Schema() == EstimateSchema::Brand;
    std::wstring text;
    if (m_state.m_estimateMode == 0 && !m_state.m_submittedCurTask && m_state.m_task <= 1) {
        text = brand ? title : platform::FormatW(LangText(1621).c_str(), title.c_str(), m_state.m_task);
    } else {
        if (m_scoreUnread) {
            text = platform::FormatW(LangText(kScoreUnreadText).c_str(), title.c_str());
            if (m_title.IsWindowCreated())
                m_title.SetWindowText(QString::fromStdWString(text));
            return;
        }
        const ScoreSum sum = CEstimateMngr(m_state).SumScores();
        const auto earned = static_cast<double>(sum.earned);
        const auto total = static_cast<double>(sum.total);
        text = brand ? platform::FormatW(L"%s\n(%.1f / %.1f)", title.c_str(), earned, total)
                     : platform::FormatW(LangText(1679).c_str(), title.c_str(), m_state.m_task, earned, total);
    }
    if (m_title.IsWindowCreated())
        m_title.SetWindowText(QString::fromStdWString(text));
}

void CAnswerBackDlg::OnCountdownTick()
{
    // The countdown measures the attempt's time, so it catches up once the submission ends.
    if (m_submitting)
        return;
    const std::int64_t elapsed = AttemptElapsed();
    const std::int64_t limit = LimitSeconds();
    if (elapsed <= limit && !m_time.over) {
        // The time is kept now and then besides at every answer: a kill takes back no
        // more than that of the program's own count.
        if (elapsed - m_keptRan >= kKeepTimeEvery)
            KeepAnswers();
        if (!m_submit.IsWindowCreated())
            return;
        const auto remaining = static_cast<int>(std::min<std::int64_t>(limit - elapsed, INT_MAX));
        const int minutes = remaining / 60;
        const int seconds = remaining % 60;
        const std::wstring caption = minutes == 0 ? platform::FormatW(LangText(1612).c_str(), seconds)
                                                  : platform::FormatW(LangText(1611).c_str(), minutes, seconds);
        SetSubmitCaption(QString::fromStdWString(caption));
        return;
    }
    SetSubmitCaption(SubmitCaption());
    StopCountdown();
    m_overAsked = true;
    // What is on the exam paper when the time ends is an answer: the host is told before
    // the sheet closes, so it keeps the paper's ink now (a keep asked later is refused)
    // and closes the paper.
    if (m_state.m_estimateMode == 0)
        platform::SendMessage(m_state.m_notifyWindow, UM_OMR_TIME_OVER, 0, 0);
    m_time.over = true;
    m_state.m_timeOver = 1;
    UpdateControlStates();
    // The end of the time is kept before anything is asked: a signal or a kill during
    // the boxes leaves the sheet closed for its next start.
    if (m_state.m_estimateMode == 0)
        KeepAnswers();
    platform::MessageBox(this, LangText(1610), L"", MB_ICONINFORMATION | MB_TOPMOST);
    if (!ConfirmSubmit() && m_state.m_estimateMode == 0) {
        // The sheet stays kept on this computer until it is submitted.
        platform::MessageBox(this, LangText(kNotSubmittedText), L"", MB_ICONINFORMATION | MB_TOPMOST);
    }
}

BOOL CAnswerBackDlg::UploadContentFiles() { return markscan::UploadPages(m_state) ? TRUE : FALSE; }

void CAnswerBackDlg::SetSubmitting(bool submitting)
{
    m_submitting = submitting;
    UpdateControlStates();
}

void CAnswerBackDlg::OnSubmitted()
{
    StopCountdown();
    SetSubmitCaption(SubmitCaption());
    m_state.m_submittedCurTask = 1;
    UpdateControlStates();
}

namespace {

void ResultBox(CAnswerBackDlg& window, UINT text)
{
    platform::MessageBox(&window, LangText(text), L"", MB_ICONINFORMATION | MB_TOPMOST);
}

// The steps of a submission and the box that ends it (0: the window went meanwhile).
struct SubmitOutcome {
    bool stored = false;
    UINT box = 0;
};

SubmitOutcome RunSubmission(const QPointer<CAnswerBackDlg>& window, CMarkscanState& state)
{
    // Each step runs off the interface thread; the window may go while it runs.
    const auto live = [&](const std::function<bool()>& work) { return markscan::RunKeepingWindowsLive(work); };
    const auto collect = [&] {
        if (CAnswerBackScroolView* view = window->GetView())
            view->CollectAnswers();
    };
    if (state.m_estimateMode == 0) {
        // The pages go up under the attempt lock, after a look at what is stored: a task
        // submitted already (from another computer, or another start) keeps its pages.
        collect();
        markscan::StoreOutcome stored = markscan::StoreOutcome::NotStored;
        live([&] {
            stored = markscan::StoreAttempt(state, [&] { return markscan::UploadPages(state); });
            return stored == markscan::StoreOutcome::Stored;
        });
        if (!window)
            return {};
        if (stored == markscan::StoreOutcome::PagesNotUploaded)
            return {false, 1616};
        if (stored == markscan::StoreOutcome::StoredElsewhere)
            return {false, kSubmittedElsewhereText};
        if (stored == markscan::StoreOutcome::HeldElsewhere)
            return {false, kBeingSubmittedElsewhereText};
        if (stored != markscan::StoreOutcome::Stored)
            return {false, 1617};
        // The score shown is the one stored: the rows are read again.
        std::optional<std::wstring> results;
        live([&] {
            results = CEstimateMngr(state).ReadStoredResults();
            return results.has_value();
        });
        if (!window)
            return {};
        if (results)
            CEstimateMngr(state).SetStoredResults(*results, state.m_task);
        window->SetScoreUnread(!results);
        return {true, 1615};
    }
    collect();
    const bool uploaded = live([&] { return markscan::UploadPages(state); });
    if (!window)
        return {};
    if (!uploaded)
        return {false, 1617};
    const bool graded = live([&] { return UpdateGrades(state) != FALSE; });
    if (!window)
        return {};
    return graded ? SubmitOutcome{true, 1615} : SubmitOutcome{false, 1618};
}

}  // namespace

BOOL SubmitAnswers(CAnswerBackDlg& window)
{
    CMarkscanState& state = window.State();
    // One exam transfer at a time: a submission asked for again while one runs (or
    // while the paper is fetched) is no new submission.
    if (window.IsSubmitting() || state.m_deadline)
        return FALSE;
    const QPointer<CAnswerBackDlg> alive(&window);
    const markscan::Deadline deadline(
        std::chrono::milliseconds(platform::GetSessionTimings().submissionDeadlineMs));
    state.m_deadline = &deadline;
    window.SetSubmitting(true);
    const SubmitOutcome outcome = RunSubmission(alive, state);
    state.m_deadline = nullptr;
    if (!alive)
        return FALSE;
    window.SetSubmitting(false);
    if (outcome.stored && state.m_estimateMode == 0) {
        // Submitted: the sheet kept on this computer is owed to no one any more.
        markscan::DropKeptSheet(markscan::AttemptOf(state, state.m_task));
        window.OnSubmitted();
    }
    ResultBox(window, outcome.box);
    return outcome.stored ? TRUE : FALSE;
}
