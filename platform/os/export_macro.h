#pragma once
// The mark of every deliverable's exports: plain C names, visible outside the
// library while everything else is built hidden.
#define OSTRIVEL_EXPORT extern "C" __attribute__((visibility("default")))
