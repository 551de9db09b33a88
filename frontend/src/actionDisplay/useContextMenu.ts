import { ref, shallowRef, type Component } from 'vue'

export interface ContextMenuItem {
  label?: string
  icon?: Component
  shortcut?: string
  disabled?: boolean
  separator?: boolean
  action?: () => void
}

export const CLEAR_ITEMS_MS = 200

export function useContextMenu() {
  const isVisible = ref(false)
  const menuItems = shallowRef<ContextMenuItem[]>([])
  const position = ref({ x: 0, y: 0 })
  let clearTimer: ReturnType<typeof setTimeout> | undefined

  function show(items: ContextMenuItem[], x: number, y: number) {
    clearTimeout(clearTimer)
    menuItems.value = items
    position.value = { x, y }
    isVisible.value = true
  }
  // The items stay a moment so the menu does not empty while it fades out.
  function hide() {
    isVisible.value = false
    clearTimeout(clearTimer)
    clearTimer = setTimeout(() => (menuItems.value = []), CLEAR_ITEMS_MS)
  }
  function handleContextMenu(event: MouseEvent, items: ContextMenuItem[]) {
    event.preventDefault()
    event.stopPropagation()
    show(items, event.clientX, event.clientY)
  }
  return { isVisible, menuItems, position, show, hide, handleContextMenu }
}
