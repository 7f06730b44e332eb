// IP intercom and its prompts.
#pragma once

// Restarts the microphone-missing alarm prompt. Not built yet: does nothing.
void ResetMicAlarmFile();
