/*
 * Builds the configuration from constants alone, reading no file or environment. The window starts
 * maximized, so 1440 by 900 is its size only once it is not.
 */
#include "host/app_context.h"

namespace host {

AppContext build_app_context() {
  return AppContext{
      .product_name = "Sonavell",
      .version = "1.1.5",
      .identifier = "com.morlenko.corvessa",
      .package_name = "morlenko-corvessa",
      .description = "Sonavell — music editor",
      .window = {.label = "main",
                 .title = "Sonavell",
                 .page = "index.html",
                 .width = 1440,
                 .height = 900,
                 .min_width = 1000,
                 .min_height = 640,
                 .maximized = true},
  };
}

}  // namespace host
