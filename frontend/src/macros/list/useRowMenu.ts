// The hover menu of a row's "more" button: it opens on hover or click, stays
// while the pointer is on it, and closes shortly after the pointer leaves, on
// Escape, and on a press anywhere but on it or on a row's "more" button.
import { computed, onBeforeUnmount, ref } from 'vue'
import type { EditorAction } from '@/macros'

const MENU_CLOSE_MS = 150

export interface RowMenuOptions {
  actions: () => EditorAction[]
  /** No menu opens while this holds (read-only list, running macro). */
  blocked: () => boolean
  /** Runs a row event unless the list is read-only or running. */
  rowEvent: (run: () => void) => void
}

export function useRowMenu(options: RowMenuOptions) {
  const menu = ref<{ id: string; rect: DOMRect } | null>(null)
  let menuTimer: ReturnType<typeof setTimeout> | undefined
  const menuAction = computed(() =>
    menu.value ? (options.actions().find((a) => a.id === menu.value?.id) ?? null) : null,
  )
  // After a choice the rows move under a pointer that stays put, and the browser
  // reports the pointer entering whatever button slid under it: that opens no
  // menu until the pointer really moves.
  let stillAt: { x: number; y: number } | null = null
  function onPointerMoved(event: MouseEvent) {
    if (stillAt && (event.clientX !== stillAt.x || event.clientY !== stillAt.y)) {
      stillAt = null
      document.removeEventListener('mousemove', onPointerMoved, true)
    }
  }
  let lastPress: { x: number; y: number } | null = null
  function openMenu(id: string, rect: DOMRect, clicked = false) {
    if (options.blocked()) return
    if (stillAt && !clicked) return
    clearTimeout(menuTimer)
    if (!menu.value) {
      document.addEventListener('pointerdown', onMenuOutside, true)
      document.addEventListener('keydown', onMenuKey, true)
    }
    menu.value = { id, rect }
  }
  function closeMenu() {
    clearTimeout(menuTimer)
    menu.value = null
    document.removeEventListener('pointerdown', onMenuOutside, true)
    document.removeEventListener('keydown', onMenuKey, true)
  }
  function onMenuOutside(event: PointerEvent) {
    lastPress = { x: event.clientX, y: event.clientY }
    const target = event.target as Element | null
    if (target?.closest?.('[data-test=row-menu], [data-test=row-more]')) return
    closeMenu()
  }
  function onMenuKey(event: KeyboardEvent) {
    if (event.key !== 'Escape') return
    event.stopPropagation()
    closeMenu()
  }
  function leaveMenu() {
    clearTimeout(menuTimer)
    menuTimer = setTimeout(closeMenu, MENU_CLOSE_MS)
  }
  function keepMenu() {
    clearTimeout(menuTimer)
  }
  function fromMenu(run: (id: string) => void) {
    const id = menu.value?.id
    closeMenu()
    if (lastPress) {
      stillAt = lastPress
      document.addEventListener('mousemove', onPointerMoved, true)
    }
    if (id) options.rowEvent(() => run(id))
  }

  onBeforeUnmount(() => {
    closeMenu()
    document.removeEventListener('mousemove', onPointerMoved, true)
  })

  return { menu, menuAction, openMenu, leaveMenu, keepMenu, fromMenu }
}
