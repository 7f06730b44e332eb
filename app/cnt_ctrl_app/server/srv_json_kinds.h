// The kinds of JSON message the server protocol carries, each a parser that
// accepts or refuses a parsed message and the handler that carries out what
// it accepted. The MQTT session picks the kind by topic; the local link
// offers a message to every kind in this order.
#pragma once

struct json_object;

typedef enum {
    eSRV_JSON_KIND_CTRL = 0,    // control messages
    eSRV_JSON_KIND_COMM_CFG,    // common configuration
    eSRV_JSON_KIND_DEV_CFG,     // this device's configuration
    eSRV_JSON_KIND_COMM_CMD,    // common commands
    eSRV_JSON_KIND_LOCAL_CTRL,  // local-link control messages
    eSRV_JSON_KIND_COUNT,
} eSrvJsonKind;

// Offers obj to the parser of kind; when it accepts, its handler runs on the
// caller's thread. true when accepted.
bool SrvJsonRunKind(eSrvJsonKind kind, json_object* obj);
// Offers obj to the parsers in the order above; the first that accepts runs
// its handler. false when none accepted it.
bool SrvJsonRunFirst(json_object* obj);
