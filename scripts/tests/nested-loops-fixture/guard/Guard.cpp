// The guard's own modal loop.
int RunModal(QDialog& dialog)
{
    return dialog.exec();
}
