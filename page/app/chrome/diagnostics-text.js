// The support text: version, system and web view, screen, audio, add-ons, project, language.
// Pure: the facts are gathered by diagnostics.js.

function systemName({ userAgent, platform, platformVersion }) {
  const windows = /Windows NT [\d.]+/.exec(userAgent ?? '');
  if (windows) {
    if (platformVersion == null) return windows[0];
    return parseInt(platformVersion, 10) >= 13 ? 'Windows 11' : 'Windows 10';
  }
  return platform || 'unknown system';
}

function webViewName(facts) {
  if (!facts.desktop) return 'browser';
  return /Windows NT/.test(facts.userAgent ?? '') ? 'WebView2' : 'WebKitGTK';
}

// An add-on's state from its status record, {error} for a failed request, or null for none.
export function addonState(status) {
  if (!status) return 'n/a';
  if (status.error) return `couldn't check (${status.error})`;
  if (!status.available) return 'not installed';
  if (!status.device) return 'installed';
  return `installed (${status.device === 'cuda' ? status.gpu || 'GPU' : 'CPU'})`;
}

const percent = (x) => `${Math.round(x * 100)}%`;

export function diagnosticsText(facts) {
  const chromium = /Chrome\/([\d.]+)/.exec(facts.userAgent ?? '');
  const audio = facts.audio ? `${facts.audio.sampleRate} Hz, ${facts.audio.state}` : 'not started yet';
  const { tracks, clips, sources, bpm } = facts.project;
  return [
    `Sonavell ${facts.version ?? '(browser version)'}`,
    `System: ${systemName(facts)}, ${webViewName(facts)}${chromium ? ` (Chromium ${chromium[1]})` : ''}`,
    `Screen: ${facts.screen.width}x${facts.screen.height} at ${percent(facts.pixelRatio)}, text size ${percent(facts.textZoom)}`,
    `Audio: ${audio}`,
    `Stem separation: ${addonState(facts.stems)}`,
    `Voice tools: ${addonState(facts.voice)}`,
    `Project: ${tracks} tracks, ${clips} clips, ${sources} files in the library, ${Math.round(bpm * 10) / 10} BPM`,
    `Language: ${facts.language}`,
  ].join('\n');
}
