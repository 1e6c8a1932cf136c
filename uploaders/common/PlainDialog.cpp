#include "uploaders/common/PlainDialog.h"

#include <QEventLoop>

int CPlainDialog::RunProgram(bool hidden)
{
    QEventLoop loop;
    QObject::connect(this, &QDialog::finished, &loop, [&loop](int result) { loop.exit(result); });
    Create();
    if (hidden)
        hide();
    const int result = loop.exec();
    DestroyWindow();
    return result;
}
