/*
 * Creates a Windows job object, sets its limits and puts a process in it, with a local handle
 * owning the job until every step has succeeded.
 */
#include "term/job_windows.h"

#include "os/handle_windows.h"
#include "term/process_windows.h"

namespace term {

static_assert(sizeof(void*) != 8 || sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION) == 144);

trellic::Status setJobLimits(HANDLE job, bool killOnClose) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  // The call replaces the whole set of limit flags, so passing false takes kill-on-close off a job
  // that had it.
  info.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_BREAKAWAY_OK | (killOnClose ? JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE : 0);
  if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info)) {
    return systemError();
  }
  return {};
}

HANDLE newJob(HANDLE process) {
  os::Handle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job.valid()) return nullptr;
  if (!setJobLimits(job.get(), true).ok()) return nullptr;
  if (!::AssignProcessToJobObject(job.get(), process)) return nullptr;
  return job.release();
}

}  // namespace term
