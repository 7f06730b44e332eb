// The controller service: the local link to the main program, the device
// caches and their views, the control commands and the event subscriptions.
#pragma once

#include "http_open_api/openAPI_module/manager/services.h"
#include "http_open_api/openAPI_module/service/controller/status_cache.h"

namespace controller {

class Service : public manager::IController {
   public:
    int64_t GetStatus(nlohmann::ordered_json* view) override;

    StatusCache& status() { return status_; }

   private:
    StatusCache status_;
};

// The one service of the process.
Service& TheService();

// Registers the one service and starts the link tasks.
void Initialize();
// Closes the local link.
void Finalize();

}  // namespace controller
