#include "app/cnt_ctrl_app/devices/serial_port.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

int OpenDev(const char* Dev)
{
    int fd = open(Dev, O_RDWR | O_NOCTTY);
    if (fd < 0) return -1;
    tcflush(fd, TCIOFLUSH);
    return fd;
}

int Set_Parity(int fd, int databits, int stopbits, int parity)
{
    struct termios options;
    if (tcgetattr(fd, &options) != 0) {
        perror("SetupSerial 1");
        return -1;
    }
    options.c_cflag &= ~CSIZE;
    switch (databits) {
    case 7:
        options.c_cflag |= CS7;
        break;
    case 8:
        options.c_cflag |= CS8;
        break;
    default:
        fprintf(stderr, "Unsupported data size\n");
        return -1;
    }
    switch (parity) {
    case 'n':
    case 'N':
        options.c_cflag &= ~PARENB;
        options.c_iflag &= ~INPCK;
        break;
    case 'o':
    case 'O':
        options.c_cflag |= (PARODD | PARENB);
        options.c_iflag |= INPCK;
        break;
    case 'e':
    case 'E':
        options.c_cflag |= PARENB;
        options.c_cflag &= ~PARODD;
        options.c_iflag |= INPCK;
        break;
    case 's':
    case 'S':
        options.c_cflag &= ~PARENB;
        break;
    default:
        fprintf(stderr, "Unsupported parity\n");
        return -1;
    }
    switch (stopbits) {
    case 1:
        options.c_cflag &= ~CSTOPB;
        break;
    case 2:
        options.c_cflag |= CSTOPB;
        break;
    default:
        fprintf(stderr, "Unsupported stop bits\n");
        return -1;
    }
    tcflush(fd, TCIFLUSH);
    options.c_lflag &= ~(ICANON | ECHO | ECHOE | ISIG);
    options.c_oflag &= ~OPOST;
    if (tcsetattr(fd, TCSANOW, &options) != 0) {
        perror("SetupSerial 3");
        return -1;
    }
    return 0;
}

void Set_speed(int fd, int speed)
{
    static const int kSpeeds[] = {115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200, 300};
    static const speed_t kCodes[] = {B115200, B57600, B38400, B19200, B9600, B4800, B2400, B1200, B300};
    for (unsigned i = 0; i < sizeof kSpeeds / sizeof kSpeeds[0]; i++) {
        if (kSpeeds[i] != speed) continue;
        struct termios opt;
        if (tcgetattr(fd, &opt) != 0) return;
        tcflush(fd, TCIOFLUSH);
        cfsetispeed(&opt, kCodes[i]);
        cfsetospeed(&opt, kCodes[i]);
        if (tcsetattr(fd, TCSANOW, &opt) != 0) perror("tcsetattr fd1");
        tcflush(fd, TCIOFLUSH);
        return;
    }
}

int Set_SerialRaw(int fd)
{
    struct termios options;
    if (tcgetattr(fd, &options) != 0) {
        perror("SetupSerial 1");
        return -1;
    }
    cfmakeraw(&options);
    if (tcsetattr(fd, TCSANOW, &options) != 0) {
        perror("SetupSerial 2");
        return -1;
    }
    return 0;
}
