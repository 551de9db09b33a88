export const TOOLTIP_GAP_PX = 8
export const TOOLTIP_EDGE_PX = 8

export interface Box {
  left: number
  top: number
  width: number
  height: number
}

/**
 * Centred on the trigger, kept 8 px inside the window (the left edge wins in
 * a window too narrow for the bubble), 8 px above or below the trigger.
 */
export function tooltipPosition(
  trigger: Box,
  bubble: { width: number; height: number },
  placement: 'top' | 'bottom',
  windowWidth: number,
): { left: number; top: number } {
  const centred = trigger.left + trigger.width / 2 - bubble.width / 2
  const left = Math.max(TOOLTIP_EDGE_PX, Math.min(centred, windowWidth - TOOLTIP_EDGE_PX - bubble.width))
  const top =
    placement === 'bottom'
      ? trigger.top + trigger.height + TOOLTIP_GAP_PX
      : trigger.top - TOOLTIP_GAP_PX - bubble.height
  return { left, top }
}
