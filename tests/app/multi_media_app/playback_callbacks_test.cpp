#include "tests/app/multi_media_app/cmd_fixture.h"
