import { onBeforeUnmount, onMounted, type Ref } from 'vue'

/**
 * Closes a picker's pop-up on a click anywhere outside `root`. The document listener
 * is added a moment after mounting, so the click that brought the picker in (the
 * task modal opening, say) does not count as one outside it.
 */
export function useOutsideClose(root: Ref<HTMLElement | null>, open: Ref<boolean>): void {
  let outsideTimer: ReturnType<typeof setTimeout> | undefined
  let listening = false
  function onDocumentClick(event: MouseEvent): void {
    if (!open.value || !root.value) return
    if (!root.value.contains(event.target as Node)) open.value = false
  }
  onMounted(() => {
    outsideTimer = setTimeout(() => {
      document.addEventListener('click', onDocumentClick)
      listening = true
    }, 100)
  })
  onBeforeUnmount(() => {
    clearTimeout(outsideTimer)
    if (listening) document.removeEventListener('click', onDocumentClick)
  })
}
