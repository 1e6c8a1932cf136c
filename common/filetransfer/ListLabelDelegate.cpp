#include "common/filetransfer/ListLabelDelegate.h"

#include <QLineEdit>

#include "kits/typeshift/Typeshift.h"
#include "platform/ui/Window.h"

CListLabelDelegate::CListLabelDelegate(QObject* parent, int nameColumn, CanEdit canEdit, EndEdit endEdit)
    : QStyledItemDelegate(parent),
      m_nameColumn(nameColumn),
      m_canEdit(std::move(canEdit)),
      m_endEdit(std::move(endEdit))
{
}

QWidget* CListLabelDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    if (index.column() != m_nameColumn || !m_canEdit || !m_canEdit(index.row()))
        return nullptr;
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor)
        Typeshift_SetIMEMode(platform::HandleOf(editor), 8, 0, FALSE);
    return editor;
}

void CListLabelDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    const auto* line = qobject_cast<QLineEdit*>(editor);
    if (m_endEdit)
        m_endEdit(index.row(), line ? line->text().toStdWString() : std::wstring());
}
