// Keeps what the user needs next on the canvas's visible part: a node just added, with
// the inline add button that hangs beside it, or the whole graph when the view opens.
import type { Rect } from './miniMapFrame'
import type { Orientation } from './canvasModel'

export interface Viewport {
  x: number
  y: number
  zoom: number
}

/** The inline add button's reach from a node's side: a 40-pixel line, then a 36-pixel button. */
export const ADD_BUTTON_REACH = 76
/** Room kept between what is revealed and the canvas's edge, in screen pixels. */
export const REVEAL_MARGIN = 16

/** A node's box grown by its add button, on the side the button stands. */
export function withAddButton(box: Rect, orientation: Orientation): Rect {
  return orientation === 'vertical'
    ? { ...box, height: box.height + ADD_BUTTON_REACH }
    : { ...box, width: box.width + ADD_BUTTON_REACH }
}

export function unionOf(boxes: readonly Rect[]): Rect | null {
  if (boxes.length === 0) return null
  const left = Math.min(...boxes.map((b) => b.x))
  const top = Math.min(...boxes.map((b) => b.y))
  const right = Math.max(...boxes.map((b) => b.x + b.width))
  const bottom = Math.max(...boxes.map((b) => b.y + b.height))
  return { x: left, y: top, width: right - left, height: bottom - top }
}

// One axis: the shift that brings [start, end] inside [margin, size - margin], the least
// one; a span longer than the room is aligned on its start.
function shift(start: number, end: number, size: number, margin: number): number {
  if (end - start > size - 2 * margin) return margin - start
  if (start < margin) return margin - start
  if (end > size - margin) return size - margin - end
  return 0
}

/**
 * The viewport that shows `box` (canvas units) whole in a pane of `pane` pixels, moved as
 * little as it can be: unchanged (null) when the box is already in view, panned when it
 * fits at the present zoom, else zoomed out as far as needed (never below `minZoom`).
 */
export function revealViewport(
  box: Rect,
  viewport: Viewport,
  pane: { width: number; height: number },
  minZoom: number,
  margin = REVEAL_MARGIN,
): Viewport | null {
  if (pane.width <= 2 * margin || pane.height <= 2 * margin) return null
  const room = Math.min((pane.width - 2 * margin) / box.width, (pane.height - 2 * margin) / box.height)
  const zoom = Math.max(minZoom, Math.min(viewport.zoom, room))
  const left = box.x * zoom + viewport.x
  const top = box.y * zoom + viewport.y
  const dx = shift(left, left + box.width * zoom, pane.width, margin)
  const dy = shift(top, top + box.height * zoom, pane.height, margin)
  if (zoom === viewport.zoom && dx === 0 && dy === 0) return null
  return { x: viewport.x + dx, y: viewport.y + dy, zoom }
}
