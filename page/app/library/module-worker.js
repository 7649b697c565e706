// A module worker of the page whose failures go to `giveUp`; null where workers are blocked (a
// page opened as a plain file), which leaves the caller's work on the main thread for good.
export function startModuleWorker(url, onMessage, giveUp) {
  let worker;
  try {
    worker = new Worker(url, { type: 'module' });
  } catch {
    return null;
  }
  worker.onmessage = ({ data }) => onMessage(data);
  worker.onerror = giveUp;
  worker.onmessageerror = giveUp;
  return worker;
}
