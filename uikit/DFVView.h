#pragma once
// The view of a hosted document/view stack: a widget inside the frame, made by the
// template, which tells it its document and then calls OnInitialUpdate.
#include <QWidget>

class CDFVDocument;

class CDFVView : public QWidget {
public:
    explicit CDFVView(QWidget* parent = nullptr);
    CDFVDocument* GetDocument() const { return m_document; }
    // After the document was made or opened; repaints by default.
    virtual void OnInitialUpdate();

private:
    friend class CDFVFrameWnd;
    CDFVDocument* m_document = nullptr;
};
