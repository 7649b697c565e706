// The built-in configuration of the program: identity and the one window.
#pragma once

#include <string>

namespace host {

struct WindowConfig {
  std::string label;
  std::string title;
  std::string page;  // the entry page among the embedded files
  int width;         // when not maximized
  int height;
  int min_width;
  int min_height;
  bool maximized;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_name;
  std::string description;
  WindowConfig window;
};

AppContext build_app_context();

}  // namespace host
