#pragma once
#include <string>

namespace ostrivel {

// The render page of an environment, with its three query values encoded.
std::string RenderPageUrl(int environment, int linkType, const std::string& renderDesignId,
                          int bizTypeId, int scenarioId);

// Opens the render page in the user's default browser.
void OpenBrowserPage(int environment, int linkType, const std::string& renderDesignId, int bizTypeId,
                     int scenarioId);

}  // namespace ostrivel
