/*
 * Decides between hardware and software GL in two steps: a cheap look for a render node in
 * /dev/dri, then, only if one exists, a short-lived EGL display that is asked for its driver's
 * name.
 */
#include "shell/gl_renderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace shell {
namespace {

bool has_render_node() {
  std::error_code error;
  // With the error_code form a missing /dev/dri yields no entries, so the answer is false and
  // nothing is thrown.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    // A prefix test: "renderD128" matches, "card0" does not.
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

// The name of the driver behind the render node, as Mesa's EGL gives it; empty when unknown.
std::string mesa_driver_name() {
  const char* client_extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (client_extensions == nullptr ||
      std::strstr(client_extensions, "EGL_MESA_platform_surfaceless") == nullptr) {
    return {};
  }
  const auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  const auto driver_name =
      reinterpret_cast<const char* (*)(EGLDisplay)>(eglGetProcAddress("eglGetDisplayDriverName"));
  if (get_display == nullptr || driver_name == nullptr) return {};
  EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return {};
  const char* name = driver_name(display);
  // Copied first, because the name may not outlive the terminated display.
  std::string driver = name ? name : "";
  eglTerminate(display);
  return driver;
}

}  // namespace

bool has_hardware_gl() {
  if (!has_render_node()) return false;
  const std::string driver = mesa_driver_name();
  // An empty name, meaning unknown, passes as hardware.
  return driver != "swrast" && driver != "kms_swrast";
}

}  // namespace shell
