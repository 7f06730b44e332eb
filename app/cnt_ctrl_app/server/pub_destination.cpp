// Whether a publication would reach anyone, apart from the sends themselves
// (which tests replace).
#include "app/cnt_ctrl_app/server/local_server.h"
#include "app/cnt_ctrl_app/server/mqtt_client.h"
#include "app/cnt_ctrl_app/server/pub_send.h"

bool PubHasDestination()
{
    return LocalServerClientSock() >= 0 || isClientConnected.load() == 1;
}
