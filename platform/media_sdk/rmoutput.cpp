// Display outputs and the HDMI transmitter: what the program programs is kept
// in the options it hands over and written out at every apply.
#include "platform/media_sdk/rmoutput.h"

#include <cstdio>
#include <new>

#include "platform/media_sdk/rmoutput_internal.h"
#include "platform/media_sdk/sdk_internal.h"

// The pointer is borrowed: rmoutput_debug_close frees this context alone, and the library instance
// stays with whoever called rmoutput_init_display_context.
struct rmoutput_debug_context {
    struct rmoutput_hwlib* pHWLib;
};

// Creates the library instance and the HDMI context as a pair. Both out pointers are written only
// once both allocations have succeeded, so after an error the caller's pointers are as they were
// and there is nothing to free. The options and the configuration are only checked here; they are
// handed over again at each apply.
RMstatus rmoutput_init_display_context(struct rmoutput_display_options* pOptions,
                                       struct rmoutput_display_config* pConfig, struct rmoutput_hwlib** ppHWLib,
                                       struct dh_context** ppDH)
{
    sdk::trace("rmoutput_init_display_context");
    if (pOptions == nullptr || pConfig == nullptr || ppHWLib == nullptr || ppDH == nullptr) {
        return RM_FATALINVALIDPOINTER;
    }
    RMstatus st = sdk::fault("rmoutput_init_display_context");
    if (st != RM_OK) return st;
    // The braces zero every field, so pRua starts null and rmoutput_apply_display_options refuses
    // to run until rmoutput_rua_fill_callbacks has set it.
    rmoutput_hwlib* lib = new (std::nothrow) rmoutput_hwlib{};
    dh_context* dh = new (std::nothrow) dh_context{};
    // If only one allocation failed, the other is given back here; delete on the null one does
    // nothing.
    if (lib == nullptr || dh == nullptr) {
        delete lib;
        delete dh;
        return RM_FATALOUTOFMEMORY;
    }
    // The sink announces gamut-metadata profiles 0 and 1.
    dh->sink_gamut.profiles = 0x03;
    *ppHWLib = lib;
    *ppDH = dh;
    return RM_OK;
}

// Must come between rmoutput_init_display_context and the first apply. Only the pointer is kept,
// so the chip instance stays the caller's to destroy.
RMstatus rmoutput_rua_fill_callbacks(struct RUA* pRua, struct rmoutput_hwlib* pHWLib)
{
    if (pRua == nullptr || pHWLib == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("rmoutput_rua_fill_callbacks");
    if (st != RM_OK) return st;
    pHWLib->pRua = pRua;
    return RM_OK;
}

// Nothing is remembered of the options between calls: each apply writes out the complete set it is
// given, so a changed option has no effect on the state file until the next apply.
RMstatus rmoutput_apply_display_options(struct rmoutput_hwlib* pHWLib, struct dh_context* pDH,
                                        struct rmoutput_display_options* pOptions,
                                        struct rmoutput_display_config* pConfig)
{
    sdk::trace("rmoutput_apply_display_options");
    if (pHWLib == nullptr || pDH == nullptr || pOptions == nullptr || pConfig == nullptr) {
        return RM_FATALINVALIDPOINTER;
    }
    RMstatus st = sdk::fault("rmoutput_apply_display_options");
    if (st != RM_OK) return st;
    // RM_INVALIDMODE marks a wrong order of calls, as opposed to a bad argument: the library has
    // not been connected to a chip instance yet.
    if (pHWLib->pRua == nullptr) return RM_INVALIDMODE;
    // Counted before the file is written, so the file carries the number of the apply that
    // produced it: the first one after init shows 1.
    pHWLib->applies++;
    // The state file is the simulated display; the outputs are set either way.
    sdk::write_display_state(*pHWLib, *pOptions, *pConfig);
    return RM_OK;
}

RMstatus rmoutput_debug_init(struct rmoutput_hwlib* pHWLib, struct dh_context* pDH,
                             struct rmoutput_display_options* pOptions, struct rmoutput_display_config* pConfig,
                             RMuint32 /*boardIndex*/, struct rmoutput_debug_context** ppDebug)
{
    if (pHWLib == nullptr || pDH == nullptr || pOptions == nullptr || pConfig == nullptr || ppDebug == nullptr) {
        return RM_FATALINVALIDPOINTER;
    }
    RMstatus st = sdk::fault("rmoutput_debug_init");
    if (st != RM_OK) return st;
    *ppDebug = new (std::nothrow) rmoutput_debug_context{pHWLib};
    return RM_OK;
}

// RM_PENDING tells the caller that the key was not taken and is free for another use; it is not an
// error.
RMstatus rmoutput_debugger(struct rmoutput_debug_context* pDebug, RMuint8 key)
{
    if (pDebug == nullptr) return RM_FATALINVALIDPOINTER;
    // The debugger's own keys: '?' prints its help.
    if (key != '?') return RM_PENDING;
    printf("Display debugger: no commands\n");
    return RM_OK;
}

RMstatus rmoutput_debug_close(struct rmoutput_debug_context* pDebug)
{
    if (pDebug == nullptr) return RM_FATALINVALIDPOINTER;
    delete pDebug;
    return RM_OK;
}

// Meant to be called repeatedly. The CEC record is used in two directions: requests from the link
// are popped from the sdk layer and raised as flags for the program, while flags the program
// raised are traced and cleared. Each call takes at most one power request, one play mode and one
// deck control, so several waiting ones need several calls.
RMstatus rmoutput_display_update(struct rmoutput_hwlib* pHWLib, struct dh_context* pDH,
                                 struct rmoutput_display_options* pOptions, struct rmoutput_display_config* pConfig)
{
    if (pHWLib == nullptr || pDH == nullptr || pOptions == nullptr || pConfig == nullptr) {
        return RM_FATALINVALIDPOINTER;
    }
    pHWLib->updates++;
    rmoutput_cec& cec = pDH->cec;
    bool standby = false;
    if (sdk::cec_pop_power_request(&standby)) {
        // Update goes up together with one of the two request flags. None of the three is lowered
        // in this function, so they stay set until the reader of the record clears them.
        cec.Update = 1;
        if (standby) {
            cec.StandbyRequest = 1;
        } else {
            cec.WakeupRequest = 1;
        }
    }
    // Shared by the two pops below; its value is used only when a pop returned true.
    RMuint32 mode = 0;
    if (sdk::cec_pop_play_mode(&mode)) {
        // The value is stored next to its own update flag, so that a repeated request for the same
        // mode can still be told from no request.
        cec.PlayMode = mode;
        cec.PlayModeUpdate = 1;
    }
    if (sdk::cec_pop_deck_control(&mode)) {
        cec.DeckControlMode = mode;
        cec.DeckControlModeUpdate = 1;
    }
    // Requests the device made are sent out now.
    if (cec.RequestFeatureAbort) {
        // std::to_string turns the byte fields into decimal numbers; appended directly they would
        // go in as raw characters.
        sdk::trace("CEC feature abort", std::to_string(cec.FeatureAbortAddr) + " " +
                                            std::to_string(cec.FeatureAbortOpcode) + " " +
                                            std::to_string(cec.FeatureAbortReason));
        // Lowering the flag after the trace makes each request go out once; left set, it would be
        // sent again at every update.
        cec.RequestFeatureAbort = 0;
    }
    if (cec.RequestImageViewOn) {
        sdk::trace("CEC image view on");
        cec.RequestImageViewOn = 0;
    }
    if (cec.RequestActiveSource) {
        sdk::trace("CEC active source");
        cec.RequestActiveSource = 0;
    }
    return RM_OK;
}

// Ends the life of both objects made by rmoutput_init_display_context; the options and
// configuration remain the caller's. A null pDH is accepted because delete ignores it. When
// sdk::fault reports an error nothing has been freed, so the pointers are still valid and the
// close can be called again.
RMstatus rmoutput_display_close(struct rmoutput_hwlib* pHWLib, struct dh_context* pDH,
                                struct rmoutput_display_options* pOptions, struct rmoutput_display_config* pConfig)
{
    sdk::trace("rmoutput_display_close");
    if (pHWLib == nullptr || pOptions == nullptr || pConfig == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("rmoutput_display_close");
    if (st != RM_OK) return st;
    delete pDH;
    delete pHWLib;
    return RM_OK;
}

// Takes one key event per call. RM_PENDING means that none was waiting, and the three outputs are
// then left unwritten. The context is only checked for null; the pop itself is not given it.
RMstatus rmoutput_cec_received_user_command(struct dh_context* pDH, RMbool* pPressed, RMuint8* pInitiator,
                                            RMuint8* pCode)
{
    if (pDH == nullptr || pPressed == nullptr || pInitiator == nullptr || pCode == nullptr) {
        return RM_FATALINVALIDPOINTER;
    }
    sdk::CecUserCommand c;
    if (!sdk::cec_pop_user_command(&c)) return RM_PENDING;
    *pPressed = c.pressed;
    *pInitiator = c.initiator;
    *pCode = c.code;
    return RM_OK;
}

// A valid call ends in RM_NOT_IMPLEMENTED with pValue unwritten, so callers must not read the
// value without checking the status.
RMstatus rmoutput_get_property(struct rmoutput_hwlib* pHWLib, RMuint32 /*moduleId*/, RMuint32 /*propertyId*/,
                               void* pValue, RMuint32 /*valueSize*/)
{
    if (pHWLib == nullptr || pValue == nullptr) return RM_FATALINVALIDPOINTER;
    // No decoder reports colour information until the video chain exists.
    return RM_NOT_IMPLEMENTED;
}

// Only the two ids are traced; the value must be non-null but is not read.
RMstatus rmoutput_set_property(struct rmoutput_hwlib* pHWLib, RMuint32 moduleId, RMuint32 propertyId, void* pValue,
                               RMuint32 /*valueSize*/)
{
    if (pHWLib == nullptr || pValue == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("rmoutput_set_property", std::to_string(moduleId) + " " + std::to_string(propertyId));
    return sdk::fault("rmoutput_set_property");
}

// The colour space goes to the trace without a range check. It is not stored, so the
// digital_color_space in the state file still comes from the configuration passed to apply.
RMstatus hdmi_packet_AVI_ColorSpace(struct dh_context* pDH, RMuint32 colorSpace)
{
    if (pDH == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("hdmi_packet_AVI_ColorSpace", std::to_string(colorSpace));
    return sdk::fault("hdmi_packet_AVI_ColorSpace");
}

// The header has to be given even to switch the packet off, since the null check comes before
// enable is looked at. Its bytes are not read.
RMstatus hdmi_packet(struct dh_context* pDH, const RMuint8* pGamutHeader, RMbool enable)
{
    if (pDH == nullptr || pGamutHeader == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("hdmi_packet", enable ? "on" : "off");
    return sdk::fault("hdmi_packet");
}
