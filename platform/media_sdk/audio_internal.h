// Inside the software SDK: the audio modules' properties and the STC
// module registry.
#pragma once

#include "platform/media_sdk/rm_types.h"

struct RMSTC;

namespace sdk {

// The open decoder's state (AudioDecoder_State); RM_ERROR when none is open.
RMstatus audio_decoder_state(RMuint32* pState);

// Properties of the STC, VCXO, audio engine and audio decoder modules: true
// when the module and property are the audio side's, with the status in *st.
bool audio_set_property(RMuint32 moduleId, RMuint32 propertyId, const void* pValue, RMuint32 valueSize, RMstatus* st);
bool audio_get_property(RMuint32 moduleId, RMuint32 propertyId, void* pValue, RMuint32 valueSize, RMstatus* st);
bool audio_exchange_property(RMuint32 moduleId, RMuint32 propertyId, const void* pIn, RMuint32 inSize, void* pOut,
                             RMuint32 outSize, RMstatus* st);

// A closed clock leaves the registry.
void stc_forget(struct RMSTC* pStc);

}  // namespace sdk
