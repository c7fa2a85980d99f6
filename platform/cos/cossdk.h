#pragma once
// The object-storage kit as product code reaches it.
#include "cos_api.h"
#include "cos_config.h"
#include "cos_result.h"
#include "object_req.h"
#include "object_resp.h"
