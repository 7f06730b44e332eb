// The web administration password (/etc/boa/www.passwd, one line
// "admin:" + DES-crypt hash), set or reset on the server's order.
#pragma once

#include "app/cnt_ctrl_app/store/svc_msg.h"

// Empty password: the default file is copied in place; otherwise the file is
// replaced by "admin:" + crypt(password, random salt) + "\n". The old file
// stays when the new one cannot be made. Nothing for null.
void procResetWebPasswdCmd(const tSvcResetPasswdMsg* resetPasswdCtrlP);
// Replaces the password file with the default one; 0, or -1.
int RestoreDefaultWebPasswd();
