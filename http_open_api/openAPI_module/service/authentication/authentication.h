// The authentication service: the session table and the legacy state
// subscriptions.
#pragma once

#include "http_open_api/openAPI_module/manager/services.h"

namespace authentication {

class Service : public manager::IAuthentication {
   public:
    std::vector<std::string> GetActiveToken() override;
};

// Registers the one service under its identifier.
void Initialize();
// Ends every session.
void Finalize();

}  // namespace authentication
