#pragma once
// The main program's page of the gallery: its message boxes and popups, the main
// window with its title bar, toolbar, content and side panels placed by the layout
// rows, the presentation bar, the side tool window, the login and volume windows,
// the drop-downs, menus and colour popup as they open, and every button, slider,
// edit, board frame and icon of the generated skin.
#include <memory>

#include "inkvale/ui/BoardColorOptions.h"
#include "tools/gallery/GallerySheet.h"

class InkvaleGalleryPage : public GallerySheet {
public:
    InkvaleGalleryPage();
    ~InkvaleGalleryPage() override;

private:
    void BuildMessageBoxesAndPopups(int& y);
    void BuildMainWindow(int& y);
    void BuildBarsAndOpenLists(int& y);
    void BuildSideWindows(int& y);
    void BuildButtons(int& y);
    void BuildFramesAndIcons(int& y);

    std::unique_ptr<IBoardColorOptions> m_colours;
};
