#include <cstdio>

#include "app/cnt_ctrl_app/store/cfg_internal.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "lib/records/record_file.h"
#include "lib/sys_services/sys_services.h"

void cfg_err_read(const char* absPath)
{
    PrintErrorLine("Error, cannot open %s for reading.\n", absPath);
}

void cfg_err_write(const char* absPath)
{
    PrintErrorLine("Error, cannot open %s for writing.\n", absPath);
}

const char* cfg_dev_id()
{
    const char* id = reinterpret_cast<const char*>(central_ctrl_get_dev_id());
    return id != nullptr ? id : "";
}

int cfg_write_record(const char* absPath, const void* data, size_t size, mode_t mode)
{
    if (record_file_write(absPath, data, size, mode) != 0) {
        cfg_err_write(absPath);
        return -1;
    }
    return 0;
}
