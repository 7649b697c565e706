// The timeline's on-screen canvases and the size of the area they show, read when needed.
import { $ } from './dom.js';

export const timelineCanvas = () => $('#timeline');
export const rulerCanvas = () => $('#ruler');
export const visibleWidth = () => timelineCanvas().clientWidth;
export const visibleHeight = () => timelineCanvas().clientHeight;
