// Reelpost: uploads one recorded lecture or content file to the file server, as its
// switch line says, and reports the outcome in the result files.
#include "uploaders/common/ProgramMain.h"
#include "uploaders/reelpost/ReelpostApp.h"

int main(int argc, char** argv) { return RunUploaderProgram<CReelpostApp>(argc, argv); }
