#pragma once
// The in-place name editor of a server file list: it asks its owner before an edit
// begins, switches the input method of the edit box, and hands the finished text to
// the owner instead of writing it into the row (the row changes once the server
// reports the rename done).
#include <QStyledItemDelegate>

#include <functional>
#include <string>

class CListLabelDelegate : public QStyledItemDelegate {
public:
    // Whether the name of `row` may be edited now.
    using CanEdit = std::function<bool(int row)>;
    // The text the user typed for `row`.
    using EndEdit = std::function<void(int row, const std::wstring& text)>;

    CListLabelDelegate(QObject* parent, int nameColumn, CanEdit canEdit, EndEdit endEdit);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    int m_nameColumn;
    CanEdit m_canEdit;
    EndEdit m_endEdit;
};
