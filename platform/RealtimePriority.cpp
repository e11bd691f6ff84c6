/*
 * Switches the calling thread to SCHED_FIFO and reports whether the system allowed it.
 */
#include "platform/RealtimePriority.h"

#include <pthread.h>
#include <sched.h>

namespace ptx {

bool raiseToRealtimePriority(int priority) noexcept
{
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

} // namespace ptx
