// A fixture of scripts/lock-waits: each call marked "refused" waits on a lock for ever.
// A comment that names flock(fd, LOCK_EX) is no call.
#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <unistd.h>

bool Blocking(int fd) { return ::flock(fd, LOCK_EX) == 0; }  // refused: blocking

bool Shared(int fd)
{
    return flock(fd,  // refused: blocking, over two lines
                 LOCK_SH) == 0;
}

bool Bounded(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

void Unlock(int fd) { ::flock(fd, LOCK_UN); }

bool Record(int fd)
{
    struct flock lock{};
    lock.l_type = F_WRLCK;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return true;
    return ::fcntl(fd, F_SETLKW, &lock) == 0;  // refused: blocking
}

bool Range(int fd) { return ::lockf(fd, F_LOCK, 0) == 0 || ::lockf(fd, F_TLOCK, 0) == 0; }  // refused: F_LOCK

void Wait(sem_t* semaphore) { sem_wait(semaphore); }  // refused: sem_wait

const char* Text() { return "flock(fd, LOCK_EX)"; }
