#include "baseclasses/module_lock.h"

std::atomic<LONG> CModuleLock::s_cLocks{0};
