/*
 * Turns an embedded file and its settings into one call expression and registers it with the
 * content manager as a user script.
 */
#include "shell/page_scripts.h"

#include <stdexcept>

#include "shell/app.h"

namespace shell {

void add_user_script(WebKitUserContentManager* content, const std::string& source,
                     WebKitUserScriptInjectionTime when) {
  // The two null lists set no address limits, so the script runs whatever the page's address.
  WebKitUserScript* script = webkit_user_script_new(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The manager holds its own reference.
  webkit_user_script_unref(script);
}

// The file must be one function expression without a closing semicolon, since it is put in
// parentheses: function (s) {} with {"a":1} becomes (function (s) {} )({"a":1});
void add_page_script(WebKitUserContentManager* content, std::string_view path,
                     const nlohmann::json& settings) {
  const std::optional<host::Bytes> file = embedded_file("/page" + std::string(path));
  if (!file) throw std::logic_error("The page script " + std::string(path) + " is not embedded");
  // The line break ends a comment on the file's last line.
  const std::string source =
      "(" + std::string(file->begin(), file->end()) + "\n)(" + settings.dump() + ");";
  add_user_script(content, source, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
}

}  // namespace shell
