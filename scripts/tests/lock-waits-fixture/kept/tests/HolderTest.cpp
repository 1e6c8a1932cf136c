// A test plays the other process and holds the lock: tests/ is not read.
#include <sys/file.h>

bool Hold(int fd) { return ::flock(fd, LOCK_EX) == 0; }
