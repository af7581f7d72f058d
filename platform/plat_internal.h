// Shared state of the stand-in platform's parts.
#pragma once

#include "pl_platform.h"

// Counters read by the tests through plat_get_stats.
extern plat_stats g_plat;

// Instance layout helpers of the run time, used by the base classes.
size_t pl_plat_instance_size(Class c);
Class pl_plat_class_of(id obj);
void pl_plat_set_isa(id obj, Class c);
