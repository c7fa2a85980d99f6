#pragma once
// The C exports of the start-up plug-in, bound by name by 3ds Max's plug-in loader (exports.txt).
#include "maxsdk.h"  // MCHAR, ClassDesc, ULONG

extern "C" {
const MCHAR* LibDescription();
int LibNumberClasses();
ClassDesc* LibClassDesc(int i);
ULONG LibVersion();
}
