// The program's window is the program: its loop is the program's own.
int RunProgram(QDialog& window)
{
    QEventLoop loop;
    QObject::connect(&window, &QDialog::finished, &loop, [&loop](int result) { loop.exit(result); });
    return loop.exec();
}
