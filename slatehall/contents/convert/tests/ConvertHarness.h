#pragma once
// Shared set-up of the converter tests: private special folders and settings store,
// the board work folder, English texts, and a modal answerer that lets the conversion
// dialog run to its end and records every message box.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "slatehall/contents/convert/ConvObj.h"
#include "slatehall/contents/convert/DlgDocConv.h"
#include "testing/TestFolder.h"
#include "uikit/Language.h"

namespace fs = std::filesystem;

struct Box {
    std::wstring text;
    std::wstring caption;
    UINT style = 0;
};

struct Outcome {
    int result = 0;
    std::vector<std::wstring> pages;
    BOOL noPages = FALSE;
    std::vector<Box> boxes;
    bool timedOut = false;
};

class ConvertHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* sub : {"local", "common", "tmp", "work", "in"})
            fs::create_directories(m_folder / sub);
        setenv("VARSK_LOCAL_APPDATA", (m_folder / "local").c_str(), 1);
        setenv("VARSK_COMMON_APPDATA", (m_folder / "common").c_str(), 1);
        setenv("VARSK_TEMP", (m_folder / "tmp").c_str(), 1);
        SetBoardWorkFolder(platform::FromUtf8((m_folder / "work").string()));
        LANGID current = 0;
        SelectUILanguage(1033, current);
    }
    void TearDown() override
    {
        SetBoardWorkFolder(L"");
        for (const char* v : {"VARSK_SOFFICE", "FAKE_OFFICE_MODE", "FAKE_OFFICE_PDF", "FAKE_OFFICE_PIDFILE",
                              "VARSK_OFFICE_TIMEOUT_MS", "VARSK_IMGPRT_FAIL", "VARSK_IMGPRT_DELAY_MS", "VARSK_PRINTER_INSTALL_TIMEOUT_MS",
                              "VARSK_PROGRAM_DIR"})
            unsetenv(v);
    }

    fs::path Work() const { return m_folder / "work"; }
    fs::path In(const std::string& name) const { return m_folder / "in" / name; }
    const TestFolder& Folder() const { return m_folder; }

    // Runs the document through the funnel and the dialog until the dialog ends.
    Outcome Convert(const fs::path& path, ProjectFilter filter = {}, int limitMs = 120000)
    {
        Outcome outcome;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
            if (r.kind == platform::ModalRequest::Kind::MessageBox) {
                outcome.boxes.push_back({r.text, r.caption, r.style});
                return IDOK;
            }
            if (r.dialog && r.dialog->isVisible()) {
                QEventLoop loop;
                QObject::connect(r.dialog, &QDialog::finished, &loop, &QEventLoop::quit);
                QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
                loop.exec();
            }
            outcome.timedOut = r.dialog && r.dialog->isVisible();
            return IDCANCEL;
        });
        DocConversion conversion;
        RunDocConversion(platform::FromUtf8(path.string()), filter, conversion);
        outcome.result = conversion.result;
        outcome.pages = conversion.pages;
        outcome.noPages = conversion.noPages;
        return outcome;
    }

    // Files of the work folder whose names end with `suffix`.
    std::vector<std::string> WorkFiles(const std::string& suffix) const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(Work())) {
            const std::string name = e.path().filename().string();
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(name);
        }
        return out;
    }

    TestFolder m_folder;
};

inline std::string Utf8(const std::wstring& text) { return platform::ToUtf8(text); }

// Page names "<tick><sep><number>.<ext>": all pages share one tick and count from 1.
inline void ExpectPageNames(const std::vector<std::wstring>& pages, const fs::path& folder, int digits,
                            const std::string& ext, std::size_t count)
{
    ASSERT_EQ(pages.size(), count);
    const std::regex name("(-?[0-9]+)-([0-9]{" + std::to_string(digits) + "})\\." + ext);
    std::string tick;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const fs::path page = Utf8(pages[i]);
        EXPECT_EQ(page.parent_path(), folder);
        std::smatch m;
        const std::string file = page.filename().string();
        ASSERT_TRUE(std::regex_match(file, m, name)) << file;
        if (i == 0)
            tick = m[1];
        EXPECT_EQ(m[1], tick) << file;
        EXPECT_EQ(std::stoi(m[2]), static_cast<int>(i + 1)) << file;
        EXPECT_TRUE(fs::is_regular_file(page)) << file;
    }
}
