#pragma once
// The side panels of both views are a vertical stack of panes that holds one pane:
// the pane always fills the panel (with a single pane there is no band between panes
// to resize). CSidePaneStack keeps that slot; the panels derive from it and install
// their tool window as the pane.
#include <QWidget>

#include <memory>

#include "platform/ui/Window.h"

class CSidePaneStack : public QWidget, public platform::MessageWindow {
public:
    // The title pane's height when it is made; the stack then stretches it.
    static constexpr int kPaneStartHeight = 80;

    explicit CSidePaneStack(QWidget* parent);
    ~CSidePaneStack() override;

    QWidget* Pane() const { return m_pane.get(); }
    bool PaneVisible() const { return m_paneVisible; }
    // The pane over the whole panel; a hidden pane is not moved.
    void LayoutPanes();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Takes `pane` as the stack's one pane (nothing when it has one).
    void InstallPane(std::unique_ptr<QWidget> pane);

    std::unique_ptr<QWidget> m_pane;
    int m_paneHeight = 0;
    bool m_paneVisible = false;
    bool m_stackEnabled = true;
};
