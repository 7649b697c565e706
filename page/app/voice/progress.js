// The progress display of the voice tools: a bar, a message line and a status-line part, with
// a timer that asks the host how far the running tool is.
import { desktop } from '../../desktop.js';
import { setStatus } from '../ui/feedback.js';

export function toolProgress(bar, wrap, msgEl, key, label, everyMs = 500) {
  const show = (p, message) => {
    wrap.hidden = false;
    bar.style.width = `${Math.round(p * 100)}%`;
    msgEl.textContent = message;
    setStatus(key, message);
  };
  const started = Date.now();
  let stopped = false;
  const timer = setInterval(async () => {
    let p = 0;
    try {
      p = Number(await desktop.voice.progress()) || 0;
    } catch {
      p = 0;
    }
    if (!stopped) show(0.05 + p * 0.9, `${label}… ${Math.floor((Date.now() - started) / 1000)}s`);
  }, everyMs);
  show(0.02, 'Preparing audio…');
  const stopTimer = () => {
    stopped = true;
    clearInterval(timer);
  };
  return {
    show,
    // The host has answered: the result is being loaded.
    loading: (message) => {
      stopTimer();
      show(0.97, message);
    },
    stop: () => {
      stopTimer();
      setStatus(key, null);
    },
  };
}
