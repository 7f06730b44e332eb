/*
 * Maps the controller API's paths to handlers that decode a record, check what the route requires
 * and call the controller service. A failed decode or a missing required member is answered -4 and
 * the service is not called; a missing service is answered -1. Two helpers do the final step: call
 * answers with a code alone, view adds a "data" object. Handlers for event subscriptions and raw
 * commands are defined elsewhere and only registered here.
 */
#include "http_open_api/openAPI_module/api/controller_routes.h"

#include <cstdio>

#include "http_open_api/openAPI_module/api/api.h"
#include "http_open_api/openAPI_module/api/controller_records.h"
#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/product/common_module/utils/json_bind.h"

namespace api {

namespace {

using manager::IController;

// The body's "data" into the route's record; false when answered -4.
template <class R>
bool decode(Context& ctx, R* record)
{
    // Decode runs only after the body itself was accepted, because the condition stops at the
    // first failure. The answer has already been given when this returns false, so a handler must
    // return at once without replying again.
    nlohmann::json data;
    if (util::DecodeRequestData(ctx.req.body, &data) != 0 || !Decode(data, record)) {
        ctx.Reply(-4);
        return false;
    }
    return true;
}

// Calls op on the controller service and answers its code.
template <class Op>
void call(Context& ctx, Op op)
{
    // The service is fetched per request and may be null. op runs before this returns, which is
    // why handlers can pass lambdas that capture their local record by reference.
    IController* c = manager::GetSrvController();
    ctx.Reply(c ? op(c) : -1);
}

// A view route: "data" is always present.
template <class Op>
void view(Context& ctx, Op op)
{
    // Starts as an object, not null, so that a failing call or a missing service still answers
    // with "data": {}.
    nlohmann::ordered_json v = nlohmann::ordered_json::object();
    int64_t code = -1;
    if (IController* c = manager::GetSrvController()) code = op(c, &v);
    ctx.Reply(code, &v);
}

void devicePowerOnController(Context& ctx)
{
    // The request body is not looked at, so whatever a client sends with this route has no effect.
    call(ctx, [](IController* c) { return c->DevicePowerOn(); });
}

void devicePowerOffController(Context& ctx)
{
    call(ctx, [](IController* c) { return c->DevicePowerOff(); });
}

void deviceDisableController(Context& ctx)
{
    call(ctx, [](IController* c) { return c->DeviceDisable(); });
}

void getControllerStatus(Context& ctx)
{
    std::string answer;
    IController* c = manager::GetSrvController();
    // A complete answer from the service is sent as it is. Only when there is none is the status
    // built as JSON through view, which also covers the missing service.
    if (c && c->GetStatusAnswer(&answer)) return ctx.ReplyAnswer(answer);
    view(ctx, [](IController* c, nlohmann::ordered_json* v) { return c->GetStatus(v); });
}

void pcController(Context& ctx)
{
    types::DeviceStateControl r;
    if (!decode(ctx, &r)) return;
    // The record decodes fine without this member, so it must be checked here before the optional
    // is dereferenced below.
    if (!r.PcPowerOn) return ctx.Reply(-4);
    call(ctx, [&](IController* c) { return c->PcStateCtrl(*r.PcPowerOn); });
}

void mainVolumeController(Context& ctx)
{
    types::VolumeControl r;
    if (!decode(ctx, &r)) return;
    // The whole record is handed over with its unset members, so the service can see which
    // settings the client sent. No member is required at this level.
    call(ctx, [&](IController* c) { return c->MainVolumeStateCtrl(r); });
}

void micVolumeController(Context& ctx)
{
    types::VolumeControl r;
    if (!decode(ctx, &r)) return;
    printf("micVolumeController data: %s\n", types::Describe("VolumeControl", r).c_str());
    call(ctx, [&](IController* c) { return c->MicVolumeStateCtrl(r); });
}

void channelSwitchController(Context& ctx)
{
    types::VideoChannelCtrl r;
    if (!decode(ctx, &r)) return;
    call(ctx, [&](IController* c) { return c->ChannelSwitchCtrl(r); });
}

void projectorController(Context& ctx)
{
    // Shares its record with pcController but passes it on whole, since it holds separate power
    // members for two projectors.
    types::DeviceStateControl r;
    if (!decode(ctx, &r)) return;
    call(ctx, [&](IController* c) { return c->ProjectorStateCtrl(r); });
}

void broadcastActionController(Context& ctx)
{
    types::BroadcastCtrl r;
    if (!decode(ctx, &r)) return;
    if (!r.Action) return ctx.Reply(-4);
    call(ctx, [&](IController* c) { return c->BroadcastActionCtrl(*r.Action); });
}

void broadcastVolumeController(Context& ctx)
{
    types::VolumeControl r;
    if (!decode(ctx, &r)) return;
    // Of the shared volume record only this member counts here; a request with just mainVolume is
    // answered -4.
    if (!r.BroadcastVolume) return ctx.Reply(-4);
    call(ctx, [&](IController* c) { return c->BroadcastVolumeCtrl(*r.BroadcastVolume); });
}

void rfModeCtrlController(Context& ctx)
{
    types::RfModeCtrl r;
    if (!decode(ctx, &r)) return;
    // Both members are required, and a value of 0 counts as present: the test is on the optional,
    // not on its content.
    if (!r.Id || !r.Mode) return ctx.Reply(-4);
    call(ctx, [&](IController* c) { return c->RfModeCtrl(*r.Id, *r.Mode); });
}

void recordCtrlController(Context& ctx)
{
    types::RecorderCtrl r;
    if (!decode(ctx, &r)) return;
    if (!r.Cmd) return ctx.Reply(-4);
    call(ctx, [&](IController* c) { return c->RecordCtrl(*r.Cmd); });
}

void getControllerBaseInfo(Context& ctx)
{
    view(ctx, [](IController* c, nlohmann::ordered_json* v) {
        manager::BaseInfoResponse info;
        // The members are copied out whatever the code is, so a failed call still answers with the
        // four keys, holding whatever info contains by then.
        int64_t code = c->GetDevBaseInfo(&info);
        *v = {{"id", info.Id}, {"version", info.Version}, {"platform", info.Platform}, {"devType", info.DevType}};
        return code;
    });
}

void getControllerV1Status(Context& ctx)
{
    types::StatusType r;
    if (!decode(ctx, &r)) return;
    // A missing list and an empty one become the same empty key list, so the service cannot tell
    // them apart.
    std::vector<std::string> keys = r.Status.value_or(std::vector<std::string>{});
    view(ctx, [&](IController* c, nlohmann::ordered_json* v) { return c->GetV1Status(keys, v); });
}

void getControllerV1Config(Context& ctx)
{
    types::ConfigsType r;
    if (!decode(ctx, &r)) return;
    std::vector<std::string> keys = r.Configs.value_or(std::vector<std::string>{});
    view(ctx, [&](IController* c, nlohmann::ordered_json* v) { return c->GetV1Config(keys, v); });
}

void teachDeviceController(Context& ctx)
{
    types::TeachDeviceCtrl r;
    if (!decode(ctx, &r)) return;
    call(ctx, [&](IController* c) { return c->TeachDeviceCtrl(r); });
}

void audioOutputController(Context& ctx)
{
    types::AudioOutputCtrl r;
    if (!decode(ctx, &r)) return;
    call(ctx, [&](IController* c) { return c->AudioOutputCtrl(r); });
}

void magneticLockController(Context& ctx)
{
    types::MagneticLock r;
    if (!decode(ctx, &r)) return;
    // Unlike the optional members of other routes, Action cannot be checked for presence: a
    // request without it reaches the service as 0.
    call(ctx, [&](IController* c) { return c->MagneticLockCtrl(r.Action); });
}

void matrixController(Context& ctx)
{
    types::VideoMatrix r;
    if (!decode(ctx, &r)) return;
    call(ctx, [&](IController* c) { return c->VideoMatrixCtrl(r.Input, r.Output); });
}

void nfcDetectController(Context& ctx)
{
    types::NfcDetect r;
    if (!decode(ctx, &r)) return;
    // The card is the only member passed on; primative and type are decoded, so a wrong type in
    // them is still refused, but they are not used.
    if (!r.IcCard) return ctx.Reply(-4);
    call(ctx, [&](IController* c) { return c->NfcDetectCtrl(*r.IcCard); });
}

void reportAuxDevInfo(Context& ctx)
{
    types::ReportAuxDev r;
    if (!decode(ctx, &r)) return;
    call(ctx, [&](IController* c) { return c->ReportAuxDev(r); });
}

void reportTroubles(Context& ctx)
{
    types::TroublesState r;
    if (!decode(ctx, &r)) return;
    call(ctx, [&](IController* c) { return c->ReportTroubles(r); });
}

void reportUserFeedback(Context& ctx)
{
    types::UserFeedback r;
    if (!decode(ctx, &r)) return;
    call(ctx, [&](IController* c) { return c->ReportUserFeedback(r); });
}

void v1PowerOnController(Context& ctx)
{
    types::PowerOnCtrlData r;
    if (!decode(ctx, &r)) return;
    call(ctx, [&](IController* c) { return c->V1DevicePowerOn(r); });
}

void v1NotifyAction(Context& ctx)
{
    types::NotifyActionData r;
    if (!decode(ctx, &r)) return;
    call(ctx, [&](IController* c) { return c->V1DeviceNotifyAction(r.Type, r.Action); });
}

void v1RfModeBatchCtrlController(Context& ctx)
{
    types::DevRfBatchControl r;
    if (!decode(ctx, &r)) return;
    // The whole batch is checked before any of it is sent, so one incomplete entry stops all of
    // them. With two entries of which the second is null, the second decodes to an empty record
    // and the answer is -4. A missing list skips the loop and is left to the service.
    if (r.Command)
        for (const auto& e : *r.Command)
            if (!e.Id || !e.Mode) return ctx.Reply(-4);
    call(ctx, [&](IController* c) { return c->V1RfModeBatchCtrl(r); });
}

}  // namespace

// The paths are relative to the group's prefix. Versioned and unversioned routes can end in the
// same words and still expect different bodies, so a handler must not be swapped between them.
void ControllerRoutes(Group& group)
{
    group.POST("/controller/device-poweron", devicePowerOnController);
    group.POST("/controller/device-poweroff", devicePowerOffController);
    group.POST("/controller/device-disable", deviceDisableController);
    group.POST("/controller/get-status", getControllerStatus);
    group.POST("/controller/pc-ctrl", pcController);
    group.POST("/controller/main-volume", mainVolumeController);
    group.POST("/controller/mic-volume", micVolumeController);
    group.POST("/controller/channel-switch", channelSwitchController);
    group.POST("/controller/projector-ctrl", projectorController);
    group.POST("/controller/broadcast-action", broadcastActionController);
    group.POST("/controller/broadcast-volume", broadcastVolumeController);
    group.POST("/controller/rf-ctrl", rfModeCtrlController);
    group.POST("/controller/record-ctrl", recordCtrlController);
    group.POST("/v1/controller/state-event-register", v1StateEventRegister);
    group.POST("/v1/controller/state-event-unregister", v1StateEventUnRegister);
    group.POST("/v1/controller/config-event-register", v1ConfigEventRegister);
    group.POST("/v1/controller/config-event-unregister", v1ConfigEventUnRegister);
    group.POST("/v1/controller/notify-event-register", v1NotifyEventRegister);
    group.POST("/v1/controller/notify-event-unregister", v1NotifyEventUnRegister);
    group.POST("/v1/controller/get-baseinfo", getControllerBaseInfo);
    // Takes a list of names in "status", whereas the unversioned get-status reads no body.
    group.POST("/v1/controller/get-status", getControllerV1Status);
    group.POST("/v1/controller/get-configs", getControllerV1Config);
    group.POST("/v1/controller/techDevice-ctrl", teachDeviceController);
    group.POST("/v1/controller/audio-output-ctrl", audioOutputController);
    group.POST("/v1/controller/magneticLock-ctrl", magneticLockController);
    group.POST("/v1/controller/videoMatrix-ctrl", matrixController);
    group.POST("/v1/controller/nfc-detect", nfcDetectController);
    group.POST("/v1/controller/reportAuxDev", reportAuxDevInfo);
    group.POST("/v1/controller/troubles-report", reportTroubles);
    group.POST("/v1/controller/user-feedback", reportUserFeedback);
    group.POST("/v1/controller/device-poweron", v1PowerOnController);
    group.POST("/v1/controller/notify-action", v1NotifyAction);
    // Expects a list under "command", while the unversioned rf-ctrl takes a single id and mode.
    group.POST("/v1/controller/rf-ctrl", v1RfModeBatchCtrlController);
    group.POST("/v3/controller/commands", v3ConmmandsCtrlController);
    group.POST("/v3/system/notify-data-register", v3NotifyDataRegister);
    group.POST("/v3/system/notify-data-unregister", v3NotifyDataUnRegister);
}

}  // namespace api
