// Help → Copy diagnostics: the support text to the clipboard, or into the About box when the
// clipboard refuses.
import { desktop } from '../../desktop.js';
import { editor, state } from '../arrange/model.js';
import { playback } from '../audio/playback.js';
import { stemsApi } from '../stems/stems-api.js';
import { appVersion } from './app-version.js';
import { showInAbout } from './about.js';
import { diagnosticsText } from './diagnostics-text.js';
import { toast } from '../ui/feedback.js';
import { site } from './site.js';
import { textSize } from './text-size.js';

async function statusOf(ask) {
  if (!ask) return null;
  try {
    return await ask();
  } catch (err) {
    return { error: err?.message ?? String(err) };
  }
}

async function platformVersion() {
  try {
    const data = await navigator.userAgentData?.getHighEntropyValues?.(['platformVersion']);
    return data?.platformVersion ?? null;
  } catch {
    return null;
  }
}

export async function gatherDiagnostics() {
  const ctx = playback.actx;
  return diagnosticsText({
    version: await appVersion(),
    desktop: !!desktop,
    userAgent: navigator.userAgent,
    platform: navigator.platform,
    platformVersion: await platformVersion(),
    screen: { width: screen.width, height: screen.height },
    pixelRatio: window.devicePixelRatio || 1,
    textZoom: textSize.textZoom,
    audio: ctx ? { sampleRate: ctx.sampleRate, state: ctx.state } : null,
    // The stems service answers in a browser too, through the local helper server.
    stems: await statusOf(stemsApi.status),
    voice: await statusOf(desktop?.voice.status),
    project: { tracks: state.tracks.length, clips: state.clips.length, sources: editor.sources.size, bpm: state.bpm },
    language: navigator.language,
  });
}

export async function copyDiagnostics() {
  const text = await gatherDiagnostics();
  try {
    await navigator.clipboard.writeText(text);
    toast(`Copied. Paste it into your email to ${site().supportEmail}, with what happened.`, 9000);
  } catch {
    showInAbout(text);
    toast('Select the text in the box and copy it (Ctrl+C).');
  }
}
