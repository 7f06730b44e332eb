/*
 * Checks parsed JSON messages against descriptions of their records and builds a new value that
 * holds only the described members. RecordOf finds the description for a message kind;
 * DecodeRecord then walks description and message together. At each step the shape of the
 * description decides: a text names a scalar type, an object a nested record or map, a list a list
 * of one element kind. Absent and null members are left out and unknown ones are ignored, while
 * the first wrong type stops the walk with an error text that names the path.
 */
#include "http_open_api/openAPI_module/service/controller/incoming_decode.h"

#include <cstdint>
#include <limits>
#include <map>

#include "http_open_api/product/common_module/utils/json_bind.h"

namespace controller {

namespace {

// Records as member name -> type: "i" 32-bit signed integer, "u8" 0..255,
// "s" text, "b" boolean, an object for a nested record, a one-element list
// for a list of that element, and the member "*" for a map of any names.
const char kIdName[] = R"({"id":"i","name":"s"})";

// Gives a member without outer braces, such as "items":[{"id":"i","name":"s"}], so that
// make_records can join several with commas inside one object.
std::string id_name_list(const char* key)
{
    return std::string("\"") + key + "\":[" + kIdName + "]";
}

// Not valid JSON as it stands: the two PRJ marks are replaced by kProjector before parsing. The
// capital letters PRJ must therefore not appear in any member name here.
const char kConfig[] = R"({"name":"s","location":"s","config":{
 "system":{"enable":"i","deviceStartType":"i","deviceLinkProjector":"i","deviceLinkProjector2":"i",
  "deviceLinkComputer":"i","deviceLinkMic":"i","broadcastLinkExtendPower":"i","presetHDMIRatio":"i",
  "HDMIRatioType":"i","buildInHDMIAudio":"i","externalPowerOffDelay":"i","audoDectDelay":"i","angBrdEnable":"i",
  "brightEnFlag":"i"},
 "audio":{"prjSignalSrc":"i","preSignalSrc":"i","keepSrcChannelConfig":"i","mainAudTreble":"i","mainAudMediant":"i",
  "mainAudBass":"i","mainAudVol":"i","mainAudGain":"i","keepAudConfig":"i","micAudTreble":"i","micAudMediant":"i",
  "micAudBass":"i","micAudVol":"i","micAudGain":"i","keepMicConfig":"i","pantomPowerMic1On":"i","wireMic1Gain":"i",
  "pantomPowerMic2On":"i","wireMic2Gain":"i","broadcastVol":"i","dspEnFlag":"i","micEnhanceSrc":"i"},
 "projector":PRJ,"projector2":PRJ,
 "serialPort":{"config":[{"name":"s","type":"i","verifySerialOddEven":"i","baudRate":"i","dataBit":"i",
  "stopBit":"i","relatedApp":"i"}]},
 "recoderCfg":{"rec_type":"s","cmd_open":"s","cmd_close":"s","cmd_start":"s","cmd_stop":"s","cmd_pause":"s",
  "cmd_resume":"s","recenflag":"i","check_bit":"i","stop_bit":"i","data_bit":"i","baud_rate":"i","pwrlinkage":"i",
  "serialPortType":"i","rtsp_url":"s","cmd_ext":[{"id":"i","name":"s","code":"s"}]},
 "advanceFeature":{"operationsContact":"s","pushStreamBitrate":"i","enableFeedBack":"i","enableMicStubNotice":"i",
  "maxMicNum":"i","pullCardDelay":"i","forceBrdVolAdj":"i","broadcastLinkPrj2":"i","standy5GMic":"i",
  "videoBrdForceOpenPrj":"i","offlineDisableClickPowerOn":"i","devUsingTime":"i","devUsingDelayTime":"i",
  "enablePowerOffVoiceReminder":"i","micMaxVolume":"i","enableUserFeedback":"i"},
 "classMode":{"classMode":"i","mainSceenNum":"i","multSceenCfg":{"slaveSceenNum":"i"},
  "smartClassCfg":{"rfDevice":[{"id":"i"}],"dftChannel":"i"},
  "speakerClassCfg":{"slaveSceenNum":"i","templateUrl":"s","sceneCfg":[{"sceneId":"i","sceneName":"s",
   "iconUrl":"s","switchCommand":"s","dft_channel":"i"}]}},
 "sysAdvCfg":{"extPwrDelay":"i","eleLockDelay":"i","vx62lcdDelay":"i","clockLinkSys":"i","extPwrLinkBrd":"i",
  "rfDevOpenLink":[{"id":"i","delay":"i","action":"i"}],"rfDevCloseLink":[{"id":"i","delay":"i","action":"i"}],
  "preSignalSrc":"i","vx62PrjCtrl":"i","icPowerOffDelay":"i","audSwitchEnFlag":"i","linkPwrType":"i",
  "elelockLevel":"i","igmpVer":"i","ampType":"i","videoInput1Type":"i","videoInput2Type":"i","videoInput3Type":"i",
  "videoOutPut1Type":"i","videoOutPut2Type":"i","mainDispInfoType":"i","secDispInfoType":"i","vx61RfCtrlFlag":"i",
  "prjAlarmDis":"i","prj2CtrlIntfType":"i","extComCtrlType":"i","usb2SerialCtrlType":"i","langDis":"i",
  "pwrOffLockTime":"i","pwrOnLockTime":"i","phone":"s","micStubEn":"i","panelBeepEn":"i","devUsingTime":"i",
  "devUsingDelayTime":"i","enablePowerOffVoiceReminder":"i","micMaxVolume":"i","enableUserFeedback":"i",
  "vx62rfDisableFlag":[{"id":"i"}],"lcdRfCtrl":[{"id":"i"}],"micNum":"i","micAlarmDisFlag":"i",
  "micDisDspFlag":"i","autoChnSwitchF":"i","rfDisAfterPwrOffF":"i","ioHighEventEnFlag":"i","ioHighDetectTime":"i",
  "ioHighLinkCntAct":"i","rfDevPrjLink":[{"id":"i"}],"rfDevIoHighLink":[{"id":"i"}],"ioLowEventEnFlag":"i",
  "ioLowDetectTime":"i","ioLowLinkCntAct":"i","rfDevIoLowLink":[{"id":"i","action":"i"}],"forceBrdVolAdj":"i",
  "standy5GMic":"i","videoBrdForceOpenPrj":"i","offlineDisableClickPowerOn":"i"}}})";

// Put in place of both PRJ marks, so the two projectors share one layout. It must not contain PRJ
// itself, or the replacing loop would never end.
const char kProjector[] = R"({"name":"s","powerOffDelay":"i","screenDelay":"i","verifySerialOddEven":"i",
 "dataBit":"i","stopBit":"i","baudRate":"i","sendInterval":"i","sendTimes":"i","openCode":"s","closeCode":"s",
 "chnn1Code":"s","chnn2Code":"s","chnn3Code":"s","chnn4Code":"s","innerPcSerialChnn":"i","ext1SerialChnn":"i",
 "ext2SerialChnn":"i","localVideoSerialChnn":"i","serialPortType":"i"})";

const char kThirdAud[] = R"({"ip":"s","checkBit":"i","stopBit":"i","dataBit":"i","baudRate":"i","mainEnable":"i",
 "mainPwron":"s","mainMute":"s","mainUnmute":"s","mainVolUp":"s","mainVolDown":"s","micEnable":"i","micPwron":"s",
 "micMute":"s","micUnmute":"s","micVolUp":"s","micVolDown":"s"})";

// In rfDevState the state and command are "u8", so a value of 256 there fails the whole message,
// while an "i" member accepts it. The "*" in env lets any names through as long as their values
// are 32-bit integers.
const char kDevStatus[] = R"({"name":"s","mode":"i","state":"i","serverIp":"s","online":"b","broadcastId":"i",
 "sessionID":"i","taskType":"i","taskName":"s","fileName":"s","broadcastState":"i","broadcastVol":"i",
 "qrcodeUrl":"s","errorCode":"i","troubleReport":"i",
 "centrolController":{"previewChannel":"i","projectorChannel":"i","projectorState":"i","lampState":"i",
  "projector1State":"i","projector1lampState":"i","extPowerState":"i","pcState":"i",
  "screenState":[{"id":"i","state":"i"}],"powerAmplifierState":"i","micState":"i","micAudVol":"i",
  "mainAudVol":"i","mainAudMute":"i","audioSource":"i","ipCall":"i","authType":"i","authInfo":"s",
  "rfDevState":[{"id":"i","state":"u8","command":"u8"}]},
 "playerStation":{"keyMap":"i","playSession":"i","keyMapReq":"i","playerType":"i"},
 "temperature":"i","humidity":"i","env":{"*":"i"},
 "onlineMicphone":[{"id":"s","name":"s","devSt":"s","chargeVal":"i","chargeCnt":"i","type":"i"}],
 "micChargeStub":{"id":"s","devSt":"s","micAlarmState":"i","type":"i"},
 "currentWorkScene":"i","doubleClassState":"i","liveClassState":"i","recordInfo":{"state":"i","ext_cmd":"i"},
 "shieldDeviceState":"i","elecClockState":"i","pictureBroadcastStatus":{"id":"i","sign":"i"}})";

const char kBaseInfo[] = R"({"id":"s","version":"s","platform":"s","devname":"s","function":{"extDevCtrl":"i",
 "audioRcv":"i","videoRcv":"i","liveClass":"i","rfDevCtrl":"i","doubleClass":"i","scene":"i","elecClockCtrl":"i",
 "pictureBroadcast":"i","rf32Channel":"i"}})";

// The keys are the message kinds that RecordOf looks up, matched exactly. A syntax error in any of
// the texts makes parse throw, so one bad description stops the whole table from being built.
std::map<std::string, nlohmann::json> make_records()
{
    std::string config = kConfig;
    // Searches from the start again after each replacement and ends when no mark is left.
    for (size_t at; (at = config.find("PRJ")) != std::string::npos;) config.replace(at, 3, kProjector);
    std::map<std::string, std::string> text = {
        {"Config", config},
        {"PicUpgrade", R"({"picInfo":[{"type":"i","url":"s","syncVal":"i"}]})"},
        {"DeviceStartType", R"({"panel":"b","insertCard":"b","swipeCard":"b","scanCode":"b","revScanCode":"b",
          "faceIdentify":"b"})"},
        {"ServerInfoConfig", R"({"ip":"s"})"},
        {"ThirdAudCfg", kThirdAud},
        {"RfConfigReport", R"({"device":[{"id":"i","type":"i","name":"s"}]})"},
        {"ACModeConfig", "{" + id_name_list("items") + "}"},
        {"ChannNameConfig", "{" + id_name_list("projector") + "," + id_name_list("preview") + "}"},
        {"DevStatusUpdate", kDevStatus},
        {"SpaceStatus", R"({"state":"i"})"},
        {"ReportDevNotify", R"({"type":"i","time":"i","cancel":"b","text":"s"})"},
        {"BaseInfoReport", kBaseInfo},
        {"AccountInfoReport", R"({"uuid":"s","account":"s","signPass":"s","signType":"i"})"},
    };
    std::map<std::string, nlohmann::json> records;
    for (const auto& [kind, t] : text) records[kind] = nlohmann::json::parse(t);
    return records;
}

// Declared ahead because decode_object and decode call each other for nested records.
bool decode(const nlohmann::json& record, const nlohmann::json& v, const std::string& path, nlohmann::json* out,
            std::string* err);

// Returns false so that callers can report and leave in one statement. Each level adds a dot and
// the member name to an empty start, so a wrong type gives a text like ".config.system.enable":
// not a 32-bit integer, with the path in quotes.
bool fail(const std::string& path, const char* what, std::string* err)
{
    *err = "\"" + path + "\": " + what;
    return false;
}

// The output is written only when the value fits. Texts and booleans are taken as they are, with
// no conversion from other types; each type name other than "s", "b" and "u8" is treated as a
// 32-bit integer.
bool decode_scalar(const std::string& type, const nlohmann::json& v, const std::string& path, nlohmann::json* out,
                   std::string* err)
{
    if (type == "s") {
        if (!v.is_string()) return fail(path, "not a text", err);
        *out = v;
    } else if (type == "b") {
        if (!v.is_boolean()) return fail(path, "not a boolean", err);
        *out = v;
    } else if (type == "u8") {
        uint8_t u;
        if (!util::JsonBinder::Convert(v, &u)) return fail(path, "not an integer of 0..255", err);
        *out = u;
    } else {
        int32_t i;
        if (!util::JsonBinder::Convert(v, &i)) return fail(path, "not a 32-bit integer", err);
        *out = i;
    }
    return true;
}

// With the record {"id":"i","name":"s"} the message {"id":3,"x":1} becomes {"id":3}: x is not
// described, and the missing name is not filled in. Later code can thus tell an absent member from
// one that was sent as zero.
bool decode_object(const nlohmann::json& record, const nlohmann::json& v, const std::string& path, nlohmann::json* out,
                   std::string* err)
{
    if (!v.is_object()) return fail(path, "not an object", err);
    *out = nlohmann::json::object();
    // A "*" member makes the record a map: every name in the message is kept, and each value is
    // checked against this one description. Other members of such a record would not be looked at.
    auto any = record.find("*");
    if (any != record.end()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it->is_null()) continue;
            if (!decode(*any, *it, path + "." + it.key(), &(*out)[it.key()], err)) return false;
        }
        return true;
    }
    // Walks the description and not the message, so the result carries the names as written in the
    // description.
    for (auto it = record.begin(); it != record.end(); ++it) {
        const nlohmann::json* m = util::FindMember(v, it.key());
        if (!m || m->is_null()) continue;
        // The member is created in the output before its value is checked. After a failure the
        // output is therefore partly filled and must not be used.
        if (!decode(*it, *m, path + "." + it.key(), &(*out)[it.key()], err)) return false;
    }
    return true;
}

bool decode(const nlohmann::json& record, const nlohmann::json& v, const std::string& path, nlohmann::json* out,
            std::string* err)
{
    if (record.is_string()) return decode_scalar(record.get<std::string>(), v, path, out, err);
    if (record.is_object()) return decode_object(record, v, path, out, err);
    // A list: a null element counts as a zero element.
    if (!v.is_array()) return fail(path, "not a list", err);
    *out = nlohmann::json::array();
    // Describes every element of the list, so a list in a description must have exactly one entry;
    // front() on an empty one is undefined.
    const nlohmann::json& elem = record.front();
    for (const auto& e : v) {
        nlohmann::json d;
        // The null keeps its place in the list. Against the id and name record, [{"id":3},null]
        // becomes [{"id":3},{}]: the zero element of a record is an object without members, not
        // one with zeros in it.
        if (e.is_null()) {
            if (elem.is_object())
                d = nlohmann::json::object();
            else if (elem == "s")
                d = "";
            else if (elem == "b")
                d = false;
            else
                d = 0;
        } else if (!decode(elem, e, path + "[]", &d, err)) {
            return false;
        }
        out->push_back(std::move(d));
    }
    return true;
}

}  // namespace

// The table is built on the first call, which the language makes safe for several threads at once,
// and is not changed afterwards. The returned pointer stays valid until the process ends; an
// unknown kind gives a null pointer, which callers must check before DecodeRecord.
const nlohmann::json* RecordOf(const std::string& kind)
{
    static const std::map<std::string, nlohmann::json> records = make_records();
    auto it = records.find(kind);
    return it == records.end() ? nullptr : &it->second;
}

// The message itself must be an object; a list or a plain value fails with an empty path in the
// error text. On false only the error text counts, as the output may hold the members decoded
// before the failure.
bool DecodeRecord(const nlohmann::json& record, const nlohmann::json& msg, nlohmann::json* out, std::string* err)
{
    return decode_object(record, msg, "", out, err);
}

}  // namespace controller
