// Where the tour's bubble goes beside the highlighted element.
import type { Placement } from './steps'

export const HIGHLIGHT_PADDING = 8
export const BUBBLE_GAP = 16
export const WINDOW_MARGIN = 12
export const ARROW_INSET = 20
export const DEFAULT_BUBBLE = { width: 360, height: 230 }

export interface Box {
  top: number
  left: number
  width: number
  height: number
}
export interface Size {
  width: number
  height: number
}
export type Side = 'top' | 'bottom' | 'left' | 'right'

export interface BubblePosition {
  top: number
  left: number
  side?: Side
  /** Offset of the arrow along the bubble's edge that faces the highlight. */
  arrowOffset?: number
}

const OPPOSITE: Record<Side, Side> = { top: 'bottom', bottom: 'top', left: 'right', right: 'left' }

/** The target's box grown on every side, so the ring does not touch it. */
export function highlightBox(rect: Box): Box {
  return {
    top: rect.top - HIGHLIGHT_PADDING,
    left: rect.left - HIGHLIGHT_PADDING,
    width: rect.width + 2 * HIGHLIGHT_PADDING,
    height: rect.height + 2 * HIGHLIGHT_PADDING,
  }
}

export function candidateSides(placement: Side): Side[] {
  const cross: Side[] = placement === 'top' || placement === 'bottom' ? ['right', 'left'] : ['bottom', 'top']
  return [placement, OPPOSITE[placement], ...cross]
}

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, high))

function place(side: Side, box: Box, bubble: Size, view: Size) {
  const cx = box.left + box.width / 2
  const cy = box.top + box.height / 2
  let top: number
  let left: number
  if (side === 'bottom') {
    top = box.top + box.height + BUBBLE_GAP
    left = cx - bubble.width / 2
  } else if (side === 'top') {
    top = box.top - BUBBLE_GAP - bubble.height
    left = cx - bubble.width / 2
  } else if (side === 'right') {
    left = box.left + box.width + BUBBLE_GAP
    top = cy - bubble.height / 2
  } else {
    left = box.left - BUBBLE_GAP - bubble.width
    top = cy - bubble.height / 2
  }
  const fits =
    top >= WINDOW_MARGIN &&
    left >= WINDOW_MARGIN &&
    top + bubble.height <= view.height - WINDOW_MARGIN &&
    left + bubble.width <= view.width - WINDOW_MARGIN
  // The lower bound wins when the window is too small for the bubble.
  const clampedTop = Math.max(WINDOW_MARGIN, Math.min(top, view.height - bubble.height - WINDOW_MARGIN))
  const clampedLeft = Math.max(WINDOW_MARGIN, Math.min(left, view.width - bubble.width - WINDOW_MARGIN))
  const horizontal = side === 'top' || side === 'bottom'
  const edge = horizontal ? bubble.width : bubble.height
  const raw = horizontal ? cx - clampedLeft : cy - clampedTop
  const arrowOffset = clamp(raw, ARROW_INSET, Math.max(ARROW_INSET, edge - ARROW_INSET))
  return { fits, position: { top: clampedTop, left: clampedLeft, side, arrowOffset } }
}

function freeSpace(side: Side, box: Box, view: Size): number {
  if (side === 'top') return box.top
  if (side === 'left') return box.left
  if (side === 'bottom') return view.height - (box.top + box.height)
  return view.width - (box.left + box.width)
}

export function placeBubble(box: Box | null, bubble: Size, view: Size, placement: Placement): BubblePosition {
  if (!box || placement === 'center') {
    return {
      top: Math.max(WINDOW_MARGIN, (view.height - bubble.height) / 2),
      left: Math.max(WINDOW_MARGIN, (view.width - bubble.width) / 2),
    }
  }
  const sides = candidateSides(placement)
  let roomiest: Side = sides[0]
  for (const side of sides) {
    const attempt = place(side, box, bubble, view)
    if (attempt.fits) return attempt.position
    if (freeSpace(side, box, view) > freeSpace(roomiest, box, view)) roomiest = side
  }
  return place(roomiest, box, bubble, view).position
}
