import { onBeforeUnmount, getCurrentInstance } from 'vue'

export const HOVER_OPEN_DELAY_MS = 300

/** Opens a palette group a moment after the pointer enters its header, unless it leaves first. */
export function useHoverOpen<K>(open: (key: K) => void) {
  let timer: ReturnType<typeof setTimeout> | null = null
  function cancelOpen(): void {
    if (timer !== null) clearTimeout(timer)
    timer = null
  }
  function scheduleOpen(key: K): void {
    cancelOpen()
    timer = setTimeout(() => {
      timer = null
      open(key)
    }, HOVER_OPEN_DELAY_MS)
  }
  if (getCurrentInstance()) onBeforeUnmount(cancelOpen)
  return { scheduleOpen, cancelOpen }
}
