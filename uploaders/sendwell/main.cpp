// Sendwell: the content uploader. A teacher uploads local videos into his folders on
// the file server, where they are converted, and manages those folders.
#include "uploaders/common/ProgramMain.h"
#include "uploaders/sendwell/SendwellApp.h"

int main(int argc, char** argv) { return RunUploaderProgram<CSendwellApp>(argc, argv); }
