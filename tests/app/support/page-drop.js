// For test scripts in the page: `dropOnLanes(files)` drops file objects on the timeline's lanes
// near the top left, as a drop of files from the system brings them, with a drag over first.
export const DROP_ON_LANES = `
const dropOnLanes = (files) => {
  const transfer = { items: [], files };
  const lanes = document.querySelector('#laneWrap');
  const box = lanes.getBoundingClientRect();
  const dragEvent = (type) => Object.defineProperties(new Event(type, { bubbles: true, cancelable: true }), {
    dataTransfer: { value: transfer }, clientX: { value: box.left + 40 }, clientY: { value: box.top + 20 }, altKey: { value: false },
  });
  lanes.dispatchEvent(dragEvent('dragover'));
  lanes.dispatchEvent(dragEvent('drop'));
};`;
