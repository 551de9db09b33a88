import { onBeforeUnmount, ref } from 'vue'

/** A "saved" notice that shows for two seconds after each change, restarted by a new one. */
export function useChangedFlash(durationMs = 2000) {
  const changed = ref(false)
  let timer: ReturnType<typeof setTimeout> | null = null

  function flash(): void {
    changed.value = true
    if (timer) clearTimeout(timer)
    timer = setTimeout(() => {
      changed.value = false
      timer = null
    }, durationMs)
  }

  onBeforeUnmount(() => {
    if (timer) clearTimeout(timer)
  })

  return { changed, flash }
}
