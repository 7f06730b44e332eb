/*
 * Gathers the face service settings from the state store into one plain struct of copied strings,
 * which the request code can then use for as long as it needs.
 */
#include <string>

#include "app/cnt_ctrl_app/server/face_ai_types.h"
#include "app/cnt_ctrl_app/store/state_face_ai.h"

FaceAiService face_ai_service_copy()
{
    FaceAiService s;
    {
        auto g = sys_state_get_face_ai_uri();
        if (g) {
            s.uriValid = true;
            s.uri = g->face_ai_uri;
            s.prjId = g->face_ai_prjid;
            s.faceSets = g->face_ai_face_sets;
            s.schoolName = g->school_name;
        }
    }
    {
        // Each getter has its own scope, so one handle ends before the next is taken.
        auto g = sys_state_get_face_ai_token();
        if (g) {
            s.tokenValid = true;
            s.token = g.get();
        }
    }
    {
        auto ak = sys_state_get_face_ai_ak_info();
        if (ak) {
            s.akSkValid = true;
            s.ak = ak.get();
        }
    }
    {
        auto sk = sys_state_get_face_ai_sk_info();
        if (sk) s.sk = sk.get();
    }
    return s;
}
