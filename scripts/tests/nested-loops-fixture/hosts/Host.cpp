// A test host's script step: not read.
void Pump()
{
    QCoreApplication::processEvents();
}
