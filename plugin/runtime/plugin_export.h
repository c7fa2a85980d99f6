#pragma once
// Exports of the plug-in library: plain C names, bound by the scripting side.
// Every export runs its body through the boundary guard of export_guard.h.
#include "export_guard.h"
#include "export_macro.h"
