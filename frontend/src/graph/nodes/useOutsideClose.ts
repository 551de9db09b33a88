import { getCurrentInstance, onBeforeUnmount } from 'vue'

/**
 * A document click listener for a menu that closes on a click outside it: taken
 * when the menu opens, given back when it closes or is taken down. Clicks on a
 * palette panel count as inside, as the panels are drawn apart from their menu.
 */
export function useOutsideClose(inside: () => HTMLElement | null | undefined, close: () => void) {
  function onClick(event: MouseEvent): void {
    const target = event.target as Node | null
    if (target && inside()?.contains(target)) return
    if (target instanceof Element && target.closest('[data-palette-panel]')) return
    close()
  }
  let listening = false
  function listen(): void {
    if (listening) return
    listening = true
    document.addEventListener('click', onClick, true)
  }
  function stop(): void {
    if (!listening) return
    listening = false
    document.removeEventListener('click', onClick, true)
  }
  if (getCurrentInstance()) onBeforeUnmount(stop)
  return { listen, stop }
}
