export const SIDEBAR_WIDTH_PX = 240
export const SIDEBAR_COLLAPSED_WIDTH_PX = 64
export const SIDEBAR_MIN_WIDTH_PX = 200
export const SIDEBAR_MAX_WIDTH_PX = 600

/** The width for a drag position; a position past the limits keeps the current width. */
export function resizedWidth(startWidth: number, startX: number, x: number, current: number): number {
  const next = startWidth + (x - startX)
  return next >= SIDEBAR_MIN_WIDTH_PX && next <= SIDEBAR_MAX_WIDTH_PX ? next : current
}
