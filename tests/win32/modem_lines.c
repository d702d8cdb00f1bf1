/* Preloaded into Wine by scripts/windows-test.sh: a pseudo-terminal answers
 * TIOCMGET as a serial port with its lines up does, so that Wine waits for
 * serial events (WaitCommEvent) on it instead of ending every such wait at
 * once. It lets the port watch's event path run under Wine. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <stddef.h>
#include <sys/ioctl.h>

static int (*realIoctl)(int, unsigned long, ...);

__attribute__((constructor)) static void findRealIoctl(void) {
    realIoctl = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
}

int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (realIoctl == NULL) {
        findRealIoctl();
    }
    const int result = realIoctl(fd, request, arg);
    if (result == -1 && errno == ENOTTY && request == TIOCMGET && arg != NULL) {
        *(int*)arg = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CAR;
        return 0;
    }
    return result;
}
