/*
 * Keeps one pointer for each service in process-wide maps, filled by the Register functions and
 * looked up by the Get functions. The pointers are not owned: nothing here deletes a service, so
 * it must live as long as callers may fetch it.
 */
#include "http_open_api/openAPI_module/manager/registry.h"

#include <map>

#include "http_open_api/product/common_module/log/logger.h"

namespace manager {

namespace {

// Written by the start-up task before serving; read without a lock afterwards.
std::map<ServiceID, IAuthentication*> gAuth;
// Has no lock either, so registration must be over before other threads look services up.
std::map<ServiceID, IController*> gCtrl;

}  // namespace

int RegisterSrvAuthentication(IAuthentication* service, std::string* err)
{
    // Tests for the key, not the pointer: a registered nullptr takes the place as well.
    if (gAuth.count(kAuthentication)) {
        logger::Error("authentication service is registered");
        if (err) *err = "authentication service is registered";
        return -1;
    }
    gAuth[kAuthentication] = service;
    return 0;
}

int RegisterSrvController(IController* service, std::string* err)
{
    if (gCtrl.count(kController)) {
        logger::Error("controller service is registered!");
        if (err) *err = "controller service is registered";
        return -1;
    }
    gCtrl[kController] = service;
    return 0;
}

IAuthentication* GetSrvAuthentication()
{
    auto it = gAuth.find(kAuthentication);
    if (it == gAuth.end()) {
        logger::Error("Can not find authentication service");
        return nullptr;
    }
    return it->second;
}

IController* GetSrvController()
{
    auto it = gCtrl.find(kController);
    if (it == gCtrl.end()) {
        logger::Error("Can not find controller service");
        return nullptr;
    }
    return it->second;
}

void Finalize() {}

void ClearServices()
{
    // Only the entries go; afterwards both services can be registered again.
    gAuth.clear();
    gCtrl.clear();
}

}  // namespace manager
