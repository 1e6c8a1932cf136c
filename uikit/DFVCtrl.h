#pragma once
// The host of a document/view stack inside another program's dialog: a child window
// (or a dialog item it takes over) over which the template's frame is laid. The frame
// follows its host: it is resized with it, moved with it, shown and hidden with it,
// and raised over its siblings when moved or resized. The host paints nothing.
//
//   auto* host = new CDFVCtrl([] { return CDFVDocTemplate::Make<CDocumentEx, CMainFrame, CViewBoard>(1006); },
//                             dialog);
//   host->setGeometry(...);
//   host->CreateInWindow(dialog);
//   auto* view = host->GetTemplate()->GetFrame()->GetActiveView();
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "uikit/DFVDocTemplate.h"

class CDFVCtrl : public QWidget {
public:
    using TemplateFactory = std::function<std::unique_ptr<CDFVDocTemplate>()>;

    explicit CDFVCtrl(TemplateFactory makeTemplate, QWidget* parent = nullptr);
    ~CDFVCtrl() override;

    // This window is the host; the frame is made in `parent` over its rectangle.
    BOOL CreateInWindow(QWidget* parent);
    // Item 1041 of `dialog` is the host; the frame is made in `dialog` over it.
    BOOL CreateFromDlgItem(QWidget* dialog);

    CDFVDocTemplate* GetTemplate() const { return m_template.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    BOOL Create(QWidget* parent, QWidget* host);
    QRect HostRectInParent() const;

    TemplateFactory m_makeTemplate;
    QWidget* m_parent = nullptr;
    QPointer<QWidget> m_host;
    std::unique_ptr<CDFVDocTemplate> m_template;
};
