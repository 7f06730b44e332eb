// vlantableget: prints the VLAN settings file, or the default table.
#include "lib/records/records.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/data_reply.h"

namespace {

// A CGI program that hands one fixed JSON text and a file path to a shared print helper. In this
// table all nine ports belong to VLAN 1 and each PVID is "1", matching the only vlan_id; numbers
// are quoted strings.
const char* const kDefaultVlan =
    "{\"trunkPort\":\"port_1\",\"vlan_cfg\":[{\"vlan_id\":\"1\",\"port0\":\"1\",\"port1\":\"1\",\"port2\":\"1\","
    "\"port3\":\"1\",\"port4\":\"1\",\"port5\":\"1\",\"pc_port\":\"1\",\"core_port\":\"1\",\"sfp_port\":\"1\"}],"
    "\"port_pvid\":{\"port0_pvid\":\"1\",\"port1_pvid\":\"1\",\"port2_pvid\":\"1\",\"port3_pvid\":\"1\","
    "\"port4_pvid\":\"1\",\"port5_pvid\":\"1\",\"pc_port_pvid\":\"1\",\"core_port_pvid\":\"1\","
    "\"sfp_port_pvid\":\"1\"}}";

}  // namespace

int cgiMain()
{
    // The last argument is a JSON key and colon without braces, so it is not valid JSON by itself.
    return cgi_print_json_file(REC_PATH_VLAN_JSON, 1084, kDefaultVlan, "\"data\" :");
}
