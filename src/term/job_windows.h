#pragma once
// The job object that holds a child's process tree on Windows.
#include <windows.h>

#include "base/result.h"

namespace term {

// A new job that holds `process` and ends every process in it when its last handle closes, or
// nullptr when the system refuses one (the child then runs without a job).
HANDLE newJob(HANDLE process);

// Sets the job's limits: breakaway allowed, and kill-on-close when `killOnClose` is true.
trellic::Status setJobLimits(HANDLE job, bool killOnClose);

}  // namespace term
