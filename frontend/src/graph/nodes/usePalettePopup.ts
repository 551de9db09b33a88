import { ref } from 'vue'
import { useOutsideClose } from './useOutsideClose'

export type PanelPoint = { x: number; y: number }

/**
 * A button that opens a palette panel: the panel opens at the point `place` gives for
 * the button's box (undefined while the button is not drawn), closes on a second press,
 * on a click outside or once a type is chosen, and hands the chosen type to `chosen`.
 */
export function usePalettePopup(place: (rect: DOMRect | undefined) => PanelPoint, chosen: (type: string) => void) {
  const root = ref<HTMLElement | null>(null)
  const button = ref<HTMLElement | null>(null)
  const panelAt = ref<PanelPoint | null>(null)
  const { listen, stop } = useOutsideClose(() => root.value, close)

  function close(): void {
    panelAt.value = null
    stop()
  }
  function toggle(): void {
    if (panelAt.value) return close()
    panelAt.value = place(button.value?.getBoundingClientRect())
    listen()
  }
  function choose(type: string): void {
    close()
    chosen(type)
  }
  return { root, button, panelAt, close, toggle, choose }
}

/** The point under the middle of a button's box. */
export const underMiddle = (rect: DOMRect | undefined): PanelPoint =>
  rect ? { x: rect.left + rect.width / 2, y: rect.bottom } : { x: 0, y: 0 }
