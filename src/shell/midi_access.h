// Web MIDI for the page, which WebKitGTK lacks: `navigator.requestMIDIAccess` in the page,
// answered and fed by the host's MIDI input layer through a socket that the web-process
// extension reads on the page's own thread.
#pragma once

#include <webkit2/webkit2.h>

namespace shell {

// The inputs are opened on the page's first request, not before.
void install_midi_access(WebKitUserContentManager* content, WebKitWebView* view);

}  // namespace shell
