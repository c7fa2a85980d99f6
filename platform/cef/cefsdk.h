#pragma once
// The browser framework as the product sees it: every header of the stand-in.
#include "cef_base.h"
#include "cef_values.h"
#include "cef_v8.h"
#include "cef_browser.h"
#include "cef_client.h"
#include "cef_app.h"
#include "cef_task.h"
#include "cef_cookie.h"
