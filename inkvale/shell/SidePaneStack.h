#pragma once
// The side panels of both views are a vertical stack of panes that holds one pane:
// the pane always fills the panel (with a single pane there is no band between panes
// to resize). CSidePaneStack keeps that slot; the panels derive from it.
//
// CSidePaneStandIn is the writing view's pane until its tool window exists: a titled
// panel on its layout row's picture that reports the side-dependent offset of its
// drop-down menus, as the tool windows do.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "platform/ui/Window.h"
#include "uikit/SkinTables.h"

class CSidePaneStandIn : public QWidget {
public:
    // Titled by language text `titleId`, drawn on the picture of layout row `row`.
    CSidePaneStandIn(QWidget* parent, UINT titleId, const SkinLayoutItem& row);

    // Where the pane's drop-down menus open, relative to their buttons.
    void SetMenuOffset(QPoint offset) { m_menuOffset = offset; }
    QPoint MenuOffset() const { return m_menuOffset; }
    QString Title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    SkinLayoutItem m_row;
    QPoint m_menuOffset;
};

class CSidePaneStack : public QWidget, public platform::MessageWindow {
public:
    // The title pane's height when it is made; the stack then stretches it.
    static constexpr int kPaneStartHeight = 80;

    explicit CSidePaneStack(QWidget* parent);
    ~CSidePaneStack() override;

    // The pane, made on the first call with its title text and layout row (a copy is kept).
    void CreatePane(UINT titleId, int layoutRow);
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
    SkinLayoutItem m_row;
};
