// A controller route's request body of arbitrary bytes through the record
// decoders and the control senders, and through the raw command route's
// re-encoding: never a crash; every message is one JSON object whose kind
// comes first, with no raw <, > or & (except the QR-code form); the raw
// command text reads back as JSON.
// Input: one byte choosing the record, then the body's bytes.
#include <string>

#include "fuzz/fuzz_support.h"
#include "http_open_api/openAPI_module/api/controller_records.h"
#include "http_open_api/openAPI_module/api/controller_routes.h"
#include "http_open_api/openAPI_module/service/controller/control_link.h"
#include "http_open_api/openAPI_module/service/controller/control_senders.h"
#include "http_open_api/product/common_module/utils/json_bind.h"

namespace {

// Checks each message the senders hand over.
std::string check_message(const std::string& text)
{
    // A trailing newline is what marks the QR-code form. It exempts the message from the
    // raw-character check only; the JSON and prefix checks still apply to it.
    const bool qr = !text.empty() && text.back() == '\n';
    nlohmann::json m;
    // The order of keys is tested on the text itself, because nlohmann::json keeps object members
    // sorted and the parsed value no longer shows which came first. The misspelt key is matched
    // exactly as the senders write it.
    if (!util::ParseJson(text, &m) || !m.is_object() || text.rfind("{\"primative\":\"", 0) != 0) __builtin_trap();
    if (!qr && text.find_first_of("<>&") != std::string::npos) __builtin_trap();
    return "";
}

// A body that does not decode into R sends nothing, so the input then ends without reaching
// check_message.
template <class R, class Send>
void run(const nlohmann::json& d, Send send)
{
    R r;
    if (api::Decode(d, &r)) send(r);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Must be set before the first sender runs, since the checks on outgoing messages happen only
    // inside this callback.
    controller::SetControlLinkSend(check_message);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint8_t which = in.byte();
    size_t n = 0;
    // Asks for more than is left after the record byte, so the body is built with n, the count
    // handed back, and not with size.
    const uint8_t* p = in.take(size, &n);
    const std::string body(reinterpret_cast<const char*>(p), n);

    nlohmann::json doc;
    // Runs ahead of the request decoder, whose refusal ends the input, so bodies it rejects still
    // test the re-encoding. The body {"data":[1]} gives raw [1]; a null body, or an object without
    // "data", gives null. Only readability is checked: back is not compared with raw.
    if (util::ParseJson(body, &doc) && (doc.is_object() || doc.is_null())) {
        nlohmann::json raw = doc.is_object() && doc.contains("data") ? doc["data"] : nlohmann::json();
        nlohmann::json back;
        if (!util::ParseJson(api::CanonicalJson(raw), &back)) __builtin_trap();
    }

    nlohmann::json d;
    if (util::DecodeRequestData(body, &d) != 0) return 0;
    using namespace controller;
    // Remainders 0 to 12 have their own case and 13 falls to default: byte 27 picks the broadcast
    // record, byte 28 wraps to case 0. A new case needs a larger modulus too, or default becomes
    // unreachable.
    switch (which % 14) {
    case 0:
        run<types::DeviceStateControl>(d, [](const auto& r) { sendProjectorControl(r); });
        break;
    case 1:
        // One decoded record drives both volume senders, so each sees the same field values.
        run<types::VolumeControl>(d, [](const auto& r) {
            sendMainVolumeControl(r);
            sendMicVolumeControl(r);
        });
        break;
    case 2:
        run<types::VideoChannelCtrl>(d, [](const auto& r) { sendChannelSwitchSourceControl(r); });
        break;
    case 3:
        run<types::TeachDeviceCtrl>(d, [](const auto& r) { sendTeachDeviceControl(r); });
        break;
    case 4:
        run<types::AudioOutputCtrl>(d, [](const auto& r) { sendAudioOutputControl(r); });
        break;
    case 5:
        run<types::VideoMatrix>(d, [](const auto& r) { sendVideoMatrixControl(r.Input, r.Output); });
        break;
    case 6:
        // An absent card becomes empty text, so the sender runs for that record too.
        run<types::NfcDetect>(d, [](const auto& r) { sendNfcDetectControl(2, r.IcCard.value_or("")); });
        break;
    case 7:
        run<types::ReportAuxDev>(d, [](const auto& r) { sendAuxDevReport(r); });
        break;
    case 8:
        run<types::TroublesState>(d, [](const auto& r) { sendTroublesReport(r); });
        break;
    case 9:
        run<types::UserFeedback>(d, [](const auto& r) { sendUserFeedbackReport(r); });
        break;
    case 10:
        run<types::PowerOnCtrlData>(d, [](const auto& r) { sendV1PowerOnCtrl(r); });
        break;
    case 11:
        run<types::DevRfBatchControl>(d, [](const auto& r) { sendV1RfModeBatchCtrl(r); });
        break;
    case 12:
        // Absent fields count as 0, and the mode goes through RfCommand before it is sent.
        run<types::RfModeCtrl>(
            d, [](const auto& r) { sendRfDeviceControl(r.Id.value_or(0), RfCommand(r.Mode.value_or(0))); });
        break;
    default:
        run<types::BroadcastCtrl>(d, [](const auto& r) { sendBroadcastActionControl(r.Action.value_or(0), 0); });
        break;
    }
    return 0;
}
