// Whether this machine draws GL in hardware, which decides how the web view composites: on
// software GL (a VM, a remote desktop, a virtual display) WebKit's GPU compositing paints the
// first frame seconds after the page has loaded, while drawing without it is at once.
#pragma once

namespace shell {

// False without a GPU render node, or when its EGL driver is Mesa's software rasterizer; true
// otherwise (a driver that cannot say counts as hardware).
bool has_hardware_gl();

}  // namespace shell
