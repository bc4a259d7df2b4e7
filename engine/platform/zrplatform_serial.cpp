// Serial ports over termios, with poll() and an eventfd for the reader threads.
#include "engine/platform/zrplatform_serial.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>


int zrplatform_serialopen(const char* path)
{
    // Non-blocking: a blocking open of a line without CLOCAL waits for a carrier that a
    // transmitter cable never raises.
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        close(fd);
        errno = e == EWOULDBLOCK ? EBUSY : e;
        return -1;
    }
    return fd;
}

void zrplatform_serialclose(int fd)
{
    if (fd >= 0) close(fd);
}

zrserialconfig zrplatform_serialconfigure(int fd)
{
    termios t;
    if (tcgetattr(fd, &t) != 0) return zrserial_getfailed;
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) return zrserial_setfailed;
    return zrserial_configured;
}

void zrplatform_serialpurge(int fd)
{
    tcflush(fd, TCIOFLUSH);
}

int32_t zrplatform_serialraiselines(int fd)
{
    int lines = TIOCM_DTR | TIOCM_RTS;
    return ioctl(fd, TIOCMBIS, &lines) == 0 ? 1 : 0;
}

void zrplatform_serialsend(int fd, uint8_t byte)
{
    ssize_t r;
    do {
        r = write(fd, &byte, 1);
    } while (r < 0 && errno == EINTR);
}

zrserialwake zrplatform_serialwait(int fd, int stopevent, int watchport)
{
    for (;;) {
        pollfd p[2] = {{stopevent, POLLIN, 0}, {watchport ? fd : -1, POLLIN, 0}};
        int n = poll(p, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return zrserial_stop;   // cannot wait at all: end the reader rather than spin
        }
        if (p[0].revents) return zrserial_stop;
        // A hung-up line also reports itself readable, with nothing to read.
        if (p[1].revents & (POLLHUP | POLLERR | POLLNVAL)) return zrserial_hangup;
        if (p[1].revents & POLLIN) return zrserial_data;
    }
}

int32_t zrplatform_serialread(int fd, uint8_t* buffer, int32_t capacity)
{
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0) waiting = capacity;
    if (waiting <= 0) waiting = 1;   // let read() tell a hang-up from an empty queue
    if (waiting > capacity) waiting = capacity;
    ssize_t r;
    do {
        r = read(fd, buffer, (size_t)waiting);
    } while (r < 0 && errno == EINTR);
    if (r > 0) return (int32_t)r;
    // A terminal without O_NONBLOCK data answers EAGAIN; an end of file is a hang-up.
    if (r == 0 || (r < 0 && errno == EIO)) return -1;
    if (r < 0 && errno != EAGAIN) return -2;
    return 0;
}

int zrplatform_eventcreate()
{
    return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

void zrplatform_eventsignal(int event)
{
    uint64_t one = 1;
    ssize_t r;
    do {
        r = write(event, &one, sizeof one);
    } while (r < 0 && errno == EINTR);
}

void zrplatform_eventclose(int event)
{
    if (event >= 0) close(event);
}
