#include "app/cnt_ctrl_app/devices/prj_serial.h"

#include <termios.h>

#include <cstdio>

void CntCtrlSendCmdToPrj(const uint8_t* slot)
{
    (void)slot;
}

void SendCmdToHdbtSpliter(int a, int b, int c)
{
    (void)a;
    (void)b;
    (void)c;
}

void CntCtrlSendHdbtPwrOnOffCmd(int prj, int on)
{
    (void)prj;
    (void)on;
}

int CntCtrlInitEleClockSerial(int fd)
{
    struct termios tio;
    if (fd < 0 || tcgetattr(fd, &tio) != 0) {
        printf("Error:  ");
        printf(" Projector serial Set Parity Error");
        fflush(stdout);
        return -1;
    }
    cfmakeraw(&tio);
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        printf("Error:  ");
        printf(" Projector serial Set Parity Error");
        fflush(stdout);
        return -1;
    }
    return 0;
}

int CntCtrlInitPrjSerialPara()
{
    return -1;
}

void AdjustLocalPrjPara() {}
