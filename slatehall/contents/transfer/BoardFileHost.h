#pragma once
// What the server folder dialogs need of the board they belong to: the board
// library's settings, the owning view's contents list and the document converters.
// The board's file server manager (CMngrFileServer) implements it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

struct BoardStudent {
    std::wstring id;
    std::wstring name;
};

// The board library's settings as the dialogs read them.
struct BoardFileSettings {
    std::wstring userId;
    std::wstring userName;
    std::wstring ownerId;  // the class owner (teacher)
    int userType = 0;      // 0 the class owner, 1 a member (student)
    int authorityMode = 1;
    std::wstring fileServerAddress;
    int fileServerPort = 7085;
    std::wstring workFolder;  // the board's work folder, without a trailing separator
    std::vector<BoardStudent> students;  // in the order added

    bool IsMember() const { return userType != 0; }
};

// The filter the board's open and upload prompts show first: "Supported Files", the
// fourth of the full filter lists (a shorter list starts on its first).
constexpr int kOpenDocumentFilterIndex = 4;

class IBoardFileHost {
public:
    virtual ~IBoardFileHost() = default;

    virtual BoardFileSettings Settings() const = 0;

    // The contents list of the owning board view holds a content of this file name.
    virtual bool FindContentByFile(std::wstring_view fileName) const = 0;

    // Document converters: one is registered for the extension; the project allows
    // opening the extension; the file is an image the board shows as it is.
    virtual bool HasConverterFor(std::wstring_view extension) const = 0;
    virtual bool ProjectAllows(std::wstring_view extension) const = 0;
    virtual bool IsImageFile(std::wstring_view path) const = 0;
    // Runs the conversion dialog on the file (the source file is not used as a page).
    // The page pictures it made, in page order; nullopt when it was cancelled.
    virtual std::optional<std::vector<std::wstring>> ConvertToPages(std::wstring_view path, QWidget* parent) = 0;

    // The filter list of the board's open-document prompt ("Name|*.a;*.b|...||"); the
    // prompt opens on kOpenDocumentFilterIndex.
    virtual std::wstring OpenDocumentFilter() const = 0;
};
