#pragma once
// The one way the suite runs modal dialogs, message boxes and file prompts, so that a
// test answers them instead of a person.
//
// By default each request is shown and a person answers. A test sets an answerer:
//
//   platform::ScopedModalAnswerer answer([](platform::ModalRequest& r) {
//       return r.kind == platform::ModalRequest::Kind::MessageBox ? IDYES : IDCANCEL;
//   });
//
// The answerer is called where the dialog would wait for a person. A dialog or
// message box is shown (not modal) while it runs, so the answerer may look at it,
// grab it, or drive it (press a key, click a button); when the dialog ends during the
// call its own result counts, otherwise the answerer's value ends it. Without an
// answerer, on a platform without a display (offscreen, minimal) or off the GUI
// thread, every request gets its cancel answer (below) and a line on stderr: nothing
// ever waits for a person who is not there.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

// Results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// Message box styles: the button set in the low four bits, the icon in the next four.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_HELP = 0x4000;
constexpr UINT MB_TOPMOST = 0x40000;

// File prompt flags.
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x200;  // open prompt: several files, in fileNames
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;

namespace platform {

struct ModalRequest {
    enum class Kind { Dialog, MessageBox, OpenFile, SaveFile };

    Kind kind = Kind::Dialog;
    QDialog* dialog = nullptr;  // the dialog being run; null for file prompts
    std::wstring text;          // message box: the message
    std::wstring caption;       // message box: caption; file prompt: title
    UINT style = 0;             // message box: MB_* style
    std::wstring filter;        // file prompt, in the form "Name (*.a)|*.a|All (*.*)|*.*||"
    int filterIndex = 0;        // file prompt: the filter shown first, counted from 1 (0: the first)
    std::wstring defaultExt;    // file prompt: added to a name without an extension
    std::wstring fileName;      // file prompt: in the suggested path, out the chosen one
    std::vector<std::wstring> fileNames;  // open prompt with OFN_ALLOWMULTISELECT: out every chosen path
    DWORD flags = 0;            // file prompt: OFN_* flags
};

using ModalAnswerer = std::function<int(ModalRequest& request)>;

// Process-wide; an empty answerer restores asking a person.
SUITE_EXPORT void SetModalAnswerer(ModalAnswerer answerer);

class SUITE_EXPORT ScopedModalAnswerer {
public:
    explicit ScopedModalAnswerer(ModalAnswerer answerer);
    ~ScopedModalAnswerer();
    ScopedModalAnswerer(const ScopedModalAnswerer&) = delete;
    ScopedModalAnswerer& operator=(const ScopedModalAnswerer&) = delete;

private:
    ModalAnswerer m_previous;
};

// The answer that closing a request without choosing gives: IDCANCEL for dialogs, file
// prompts and boxes with a Cancel button, IDNO for MB_YESNO, IDABORT for
// MB_ABORTRETRYIGNORE, IDOK for MB_OK.
SUITE_EXPORT int CancelAnswer(const ModalRequest& request);

// Runs `dialog` modally and returns its result (the value it ended with). The request
// tells an answerer what is asked (kind, text, style); its dialog field is set here.
SUITE_EXPORT int RunModal(QDialog& dialog, ModalRequest request = {});

// The standard message box: the MB_* button set, icon and second default button; the
// result is IDOK, IDCANCEL, IDYES, IDNO, IDRETRY, IDABORT, IDIGNORE, IDTRYAGAIN or
// IDCONTINUE.
SUITE_EXPORT int MessageBox(QWidget* parent, std::wstring_view text, std::wstring_view caption, UINT style);

// The same box with other texts on some of its buttons, each named by its result
// (for example IDRETRY with "Proxy Settings"); such a button is also made `extraWidth`
// pixels wider.
struct ButtonText {
    int result;
    std::wstring text;
    int extraWidth = 0;
};
SUITE_EXPORT int MessageBox(QWidget* parent, std::wstring_view text, std::wstring_view caption, UINT style,
                            const std::vector<ButtonText>& buttonTexts);

// The name filters of a Qt file dialog for a filter text ("Name|*.a;*.b|Other|*.c||"):
// one "Name (*.a *.b)" per pair, up to the first empty name or pattern list. The
// patterns after each "|" decide what is listed, whatever the name holds in
// parentheses of its own ("Video files (.mp4;.avi;.wmv)").
SUITE_EXPORT std::vector<std::wstring> FileDialogNameFilters(std::wstring_view filter);

// The end of a program that was asked to end (a logout, Ctrl+C, a closed terminal):
// every request that runs now ends at once with its cancel answer, as if it had been
// closed without a choice, an open popup menu closes, and every later request gets its
// cancel answer without being shown (each with a line on stderr): nobody is asked
// again. GUI thread only.
SUITE_EXPORT void EndModalsUnanswered();
// Undoes what EndModalsUnanswered left: later requests are asked again, as at the start
// of a program (a new run in the same process).
SUITE_EXPORT void AskModalsAgain();

// Runs `action` once no request runs on the GUI thread: at once when none does, else
// right after the outermost one has returned, before its caller goes on. What tears
// down the windows under a box (the close of the main window) goes through here, so
// that nothing is destroyed while a box's own loop still runs on it; the action itself
// should only post. GUI thread only.
SUITE_EXPORT void AfterModals(std::function<void()> action);

// A wait of the GUI thread for work of its own (a transfer on another thread, a window
// that shows while the thread is busy) that may run the event loop meanwhile. While it
// lasts, AfterModals waits for it as for a box, so that nothing tears down the windows
// under it (the close of the main window is posted only after it), and the end of a
// program asked to end runs after it has returned (NestedWaitRuns). Nobody answers it:
// EndModalsUnanswered leaves it to end by itself. Hold it on the GUI thread's stack.
class SUITE_EXPORT NestedWaitScope {
public:
    NestedWaitScope();
    ~NestedWaitScope();
    NestedWaitScope(const NestedWaitScope&) = delete;
    NestedWaitScope& operator=(const NestedWaitScope&) = delete;

private:
    struct Entry;
    std::unique_ptr<Entry> m_entry;
};
// Whether a NestedWaitScope lasts on the GUI thread (false off it).
SUITE_EXPORT bool NestedWaitRuns();

// Runs `menu` as a popup at `at` (global) and returns the chosen action (null: none).
// Its loop is a nested wait: the close of the main window and the end on a signal wait
// until it has returned, and EndModalsUnanswered closes it without a choice.
SUITE_EXPORT QAction* RunMenu(QMenu& menu, const QPoint& at);

// The standard open or save prompt (request.kind OpenFile or SaveFile). TRUE when a
// file was chosen; its full path is then in request.fileName. With OFN_ALLOWMULTISELECT
// every chosen path is in request.fileNames (the first also in fileName); an answerer
// may fill either.
SUITE_EXPORT BOOL PromptFileName(QWidget* parent, ModalRequest& request);

}  // namespace platform
