// The device-state cache of the controller service, merged from the main
// program's "DevStatusUpdate" messages, and the legacy status view built from it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace controller {

struct RfState {
    int32_t ID = 0;
    uint8_t Mode = 0;
    bool DisLocal = false;
    bool Online = false;
};

struct ScreenEntry {
    int32_t ID = 0;
    int32_t State = 0;
};

struct RecorderInfo {
    int32_t State = 0;
    int32_t ExtCmd = 0;
};

struct TroublesState {
    std::optional<int32_t> System, Pc, Audio, Projector, BigScreen, LectureTable;
};

struct systemStatus {
    int32_t SystemState = 0, PreviewChannel = 0, ProjectorChannel = 0, ProjectorState = 0, Projector1State = 0,
            PcState = 0, MicAlarmState = 0, MicState = 0;
    int32_t MicAudVol = 0, MainAudVol = 0, MainAudMute = 0;
    int32_t BroadcastSessionID = 0, BroadcastTaskType = 0;
    std::string BroadcastTaskName, BroadcastFileName;
    int32_t BroadcastState = 0, BroadcastVol = 0;
    bool Online = false;
    std::string ServerIp, QrcodeUrl;
    RecorderInfo RecordState;
    int32_t CoursePatrolState = 0;
    int32_t Temperature = 0, Humidity = 0, Noise = 0, Pm2dot5 = 0, Light = 0, Co2 = 0, Tvoc = 0, Ch2o = 0;
    std::vector<RfState> RfDevState;
    std::vector<ScreenEntry> ScreenState;
    TroublesState Trouble;
};

// A volume of the main program (0..63) on the service's 0..100 scale.
int32_t VolumeToPercent(int32_t v);

class StatusCache {
   public:
    // Merges the members present in a "DevStatusUpdate" body. False (and no
    // change) when a kept member has the wrong type or range.
    bool Merge(const nlohmann::json& msg);
    // Sets the state of the last "SpaceStatus" message.
    void SetCoursePatrolState(int32_t state);
    // A copy taken under the lock.
    systemStatus Get();
    // Changes with every merge or set (never 0).
    uint64_t Version() const { return version_.load(std::memory_order_acquire); }
    // The legacy status view ("/controller/get-status").
    nlohmann::ordered_json LegacyView();

   private:
    std::mutex sysStatusMutex_;
    systemStatus sysStatus_;
    std::atomic<uint64_t> version_{1};
};

}  // namespace controller
