// Scripts the host runs in the page. Those of its own are files of the embedded page, each one
// function that is called with the run's settings.
#pragma once

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace shell {

// Runs `source` in the top frame of every document at `when`.
void add_user_script(WebKitUserContentManager* content, const std::string& source,
                     WebKitUserScriptInjectionTime when);

// Runs the function of the embedded page file `path` (under the page's root) at document start,
// called with `settings`.
void add_page_script(WebKitUserContentManager* content, std::string_view path,
                     const nlohmann::json& settings);

}  // namespace shell
