#pragma once
// What the writing board's widget tests share: a private work folder behind the
// module settings, an answerer that records message boxes and fills the new-essay
// dialog, and a window that records the board's notices.
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "quillpad/CreatePaperDlg.h"
#include "quillpad/OpenDocuments.h"
#include "quillpad/QuillpadModule.h"
#include "testing/TestFolder.h"

inline std::wstring W(const std::filesystem::path& path) { return QString::fromStdString(path.string()).toStdWString(); }

// The module settings of one test over a private storage folder; reset afterwards.
class QuillpadSettingsScope {
public:
    QuillpadSettingsScope()
    {
        Quillpad() = QuillpadSettings{};
        Quillpad().storagePath = W(m_folder.Path()) + L"/";
        Quillpad().userId = L"kim";
        Quillpad().userName = L"Kim";
        Quillpad().ownerId = L"t01";
    }
    ~QuillpadSettingsScope()
    {
        Quillpad() = QuillpadSettings{};
        OpenDocuments().Clear();
    }
    QuillpadSettingsScope(const QuillpadSettingsScope&) = delete;
    QuillpadSettingsScope& operator=(const QuillpadSettingsScope&) = delete;

    const TestFolder& Folder() const { return m_folder; }
    std::filesystem::path WorkFolder() const { return m_folder / "Quillpad" / "100"; }

private:
    TestFolder m_folder;
};

// Answers every request: message boxes are recorded and confirmed; the new-essay
// dialog is filled with the next title and paper type and confirmed with its OK button.
class BoardAnswers {
public:
    struct NewEssay {
        std::wstring title;
        int paperType = 0;
    };

    BoardAnswers()
        : m_answerer([this](platform::ModalRequest& request) {
              if (request.kind == platform::ModalRequest::Kind::MessageBox) {
                  boxes.push_back(request.text);
                  return IDOK;
              }
              auto* dialog = dynamic_cast<CCreatePaperDlg*>(request.dialog);
              if (!dialog || essays.empty())
                  return IDCANCEL;
              const NewEssay essay = essays.front();
              essays.erase(essays.begin());
              dialog->TitleEdit()->setText(QString::fromStdWString(essay.title));
              dialog->PaperButton(essay.paperType)->setChecked(true);
              dialog->OkButton()->click();
              return IDCANCEL;
          })
    {
    }

    std::vector<NewEssay> essays;
    std::vector<std::wstring> boxes;

private:
    platform::ScopedModalAnswerer m_answerer;
};

// A host window that records the codes of UM_WRITING_EVENT.
class NoticeWindow : public QWidget, public platform::MessageWindow {
public:
    NoticeWindow() : MessageWindow(this) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_WRITING_EVENT)
            codes.push_back(static_cast<int>(wParam));
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
    std::vector<int> codes;
};
