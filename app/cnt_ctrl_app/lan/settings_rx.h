// Settings datagrams of the web pages on 127.0.0.1:8306.
#pragma once

// The receive task of the settings datagrams.
void* CntCgiInfoRcvTask(void* argP);
