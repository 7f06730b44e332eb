// rmoutput: the display outputs (HD, SD, component) and the HDMI transmitter
// with its EDID, info frames and CEC control record.
#pragma once

#include "platform/media_sdk/rm_types.h"

struct RUA;

typedef enum {
    EMhwlibTVStandard_720p60 = 112,
    EMhwlibTVStandard_1080p60 = 97,
    EMhwlibTVStandard_VESA_1024x768x60 = 157,
    EMhwlibTVStandard_VESA_1360x768x60 = 171,
    EMhwlibTVStandard_VESA_1600x1200x60 = 177,
} EMhwlibTVStandard;

typedef enum {
    EMhwlibColorSpace_None = 0,
    EMhwlibColorSpace_RGB_16_235 = 1,
    EMhwlibColorSpace_RGB_0_255 = 2,
    EMhwlibColorSpace_YUV_601 = 3,
    EMhwlibColorSpace_YUV_709 = 4,
    EMhwlibColorSpace_YUV_601_0_255 = 5,
    EMhwlibColorSpace_YUV_709_0_255 = 6,
    EMhwlibColorSpace_xvYCC_601 = 7,
    EMhwlibColorSpace_xvYCC_709 = 8,
    EMhwlibColorSpace_xvYCC_601_0_255 = 9,
    EMhwlibColorSpace_xvYCC_709_0_255 = 10,
} EMhwlibColorSpace;

// CEC deck states (HDMI-CEC codes).
typedef enum {
    CEC_DeckInfo_Play = 17,
    CEC_DeckInfo_Record = 18,
    CEC_DeckInfo_PlayReverse = 19,
    CEC_DeckInfo_Still = 20,
    CEC_DeckInfo_Slow = 21,
    CEC_DeckInfo_SlowReverse = 22,
    CEC_DeckInfo_FastForward = 23,
    CEC_DeckInfo_FastReverse = 24,
    CEC_DeckInfo_NoMedia = 25,
    CEC_DeckInfo_Stop = 26,
    CEC_DeckInfo_SkipForwardWind = 27,
    CEC_DeckInfo_SkipReverseRewind = 28,
} CEC_DeckInfo;

struct rmoutput_forced_frame_info {
    RMuint32 ForceMask;
    RMbool active_format_valid;
    RMuint32 active_format;
    RMuint32 frame_aspect_ratio_X;
    RMuint32 frame_aspect_ratio_Y;
    RMuint32 pixel_aspect_ratio_X;
    RMuint32 pixel_aspect_ratio_Y;
};

struct rmoutput_video_output {
    RMuint32 output_enable_mask;
    RMuint32 standard;  // EMhwlibTVStandard
    RMbool disable_pixel_timer;
    RMbool use_digital_timing;
    struct rmoutput_forced_frame_info frame_info;
    RMint32 hue;
    RMint32 contrast;
    RMint32 saturation_blue;
    RMint32 saturation_red;
};

enum { RMOUTPUT_PATH_SIZE = 512, RMOUTPUT_GAMUT_HEADER_SIZE = 31 };

struct rmoutput_hdmi_options {
    RMascii edid_force_filename[RMOUTPUT_PATH_SIZE];
    RMuint8 gamut_metadata[RMOUTPUT_GAMUT_HEADER_SIZE];
};

struct rmoutput_display_options {
    struct rmoutput_video_output hd;
    struct rmoutput_video_output sd;
    struct rmoutput_hdmi_options hdmi;
    struct {
        RMuint32 target;
        RMuint32 color_space;  // EMhwlibColorSpace
    } resolution_target;
};

struct rmoutput_display_config {
    struct {
        RMbool output_enable;
    } cav;
    RMuint32 digital_color_space;  // EMhwlibColorSpace
};

// The HDMI-CEC control record.
struct rmoutput_cec {
    RMuint32 DeckInfo;  // CEC_DeckInfo
    RMuint32 PlayMode;
    RMbool PlayModeUpdate;
    RMuint32 DeckControlMode;
    RMbool DeckControlModeUpdate;
    RMbool RequestFeatureAbort;
    RMuint8 FeatureAbortAddr;
    RMuint8 FeatureAbortOpcode;
    RMuint8 FeatureAbortReason;
    RMbool RequestImageViewOn;
    RMbool RequestActiveSource;
    RMbool Update;  // a standby or wake-up request arrived
    RMbool StandbyRequest;
    RMbool WakeupRequest;
};

struct rmoutput_gamut_profile {
    RMuint8 profiles;  // bit n: gamut-metadata profile n
};

// The HDMI context of a display.
struct dh_context {
    struct rmoutput_cec cec;
    struct rmoutput_gamut_profile sink_gamut;  // from the sink's EDID
};

struct rmoutput_hwlib;
struct rmoutput_debug_context;

RMstatus rmoutput_init_display_context(struct rmoutput_display_options* pOptions,
                                       struct rmoutput_display_config* pConfig, struct rmoutput_hwlib** ppHWLib,
                                       struct dh_context** ppDH);
// Connects the display library to the chip instance.
RMstatus rmoutput_rua_fill_callbacks(struct RUA* pRua, struct rmoutput_hwlib* pHWLib);
// Programs the outputs from the options and configuration.
RMstatus rmoutput_apply_display_options(struct rmoutput_hwlib* pHWLib, struct dh_context* pDH,
                                        struct rmoutput_display_options* pOptions,
                                        struct rmoutput_display_config* pConfig);
RMstatus rmoutput_debug_init(struct rmoutput_hwlib* pHWLib, struct dh_context* pDH,
                             struct rmoutput_display_options* pOptions, struct rmoutput_display_config* pConfig,
                             RMuint32 boardIndex, struct rmoutput_debug_context** ppDebug);
// RM_OK when the debugger took the key.
RMstatus rmoutput_debugger(struct rmoutput_debug_context* pDebug, RMuint8 key);
RMstatus rmoutput_debug_close(struct rmoutput_debug_context* pDebug);
// Services the HDMI link: hot plug, EDID, CEC traffic.
RMstatus rmoutput_display_update(struct rmoutput_hwlib* pHWLib, struct dh_context* pDH,
                                 struct rmoutput_display_options* pOptions, struct rmoutput_display_config* pConfig);
// Closes the outputs and releases the display context and library.
RMstatus rmoutput_display_close(struct rmoutput_hwlib* pHWLib, struct dh_context* pDH,
                                struct rmoutput_display_options* pOptions, struct rmoutput_display_config* pConfig);
// RM_OK with a CEC user-control code the TV sent (pressed or released).
RMstatus rmoutput_cec_received_user_command(struct dh_context* pDH, RMbool* pPressed, RMuint8* pInitiator,
                                            RMuint8* pCode);
// Properties of the decoders as the display library reads them.
RMstatus rmoutput_get_property(struct rmoutput_hwlib* pHWLib, RMuint32 moduleId, RMuint32 propertyId, void* pValue,
                               RMuint32 valueSize);
RMstatus rmoutput_set_property(struct rmoutput_hwlib* pHWLib, RMuint32 moduleId, RMuint32 propertyId, void* pValue,
                               RMuint32 valueSize);
// HDMI info packets: the AVI colour space, and the gamut-metadata packet on or off.
RMstatus hdmi_packet_AVI_ColorSpace(struct dh_context* pDH, RMuint32 colorSpace);
RMstatus hdmi_packet(struct dh_context* pDH, const RMuint8* pGamutHeader, RMbool enable);
