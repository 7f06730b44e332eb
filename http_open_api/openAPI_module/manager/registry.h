// The service registry: filled during start-up, only read afterwards.
#pragma once

#include <string>

#include "http_open_api/openAPI_module/manager/services.h"

namespace manager {

// 0, or -1 with the error text in err when the identifier is taken (the
// first registration stays).
int RegisterSrvAuthentication(IAuthentication* service, std::string* err = nullptr);
int RegisterSrvController(IController* service, std::string* err = nullptr);
// The registered service, or nullptr (logged).
IAuthentication* GetSrvAuthentication();
IController* GetSrvController();
void Finalize();
// Empties the registry (tests).
void ClearServices();

}  // namespace manager
