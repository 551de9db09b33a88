// A view kept while another is shown (KEPT_VIEWS in router/routes.ts) is mounted once
// and then only put away and shown again. What a component does for each showing of
// its view (load its data, follow a clock or an event, start a timer) and undoes when
// the view goes through these, so it behaves alike in a kept view and in one that
// is built anew for each visit.
import { onActivated, onDeactivated, onMounted, onUnmounted } from 'vue'

/**
 * Call from a component's setup: `show` runs when it is mounted and each time a kept
 * view holding it is shown again; `hide` runs once when it is put away or unmounted.
 */
export function onVisit(show: () => void, hide?: () => void): void {
  let shown = false
  const enter = () => {
    if (shown) return
    shown = true
    show()
  }
  const leave = () => {
    if (!shown) return
    shown = false
    hide?.()
  }
  // A kept view's first activation follows its mounting: the flag lets it pass.
  onMounted(enter)
  onActivated(enter)
  onDeactivated(leave)
  onUnmounted(leave)
}

/** Call from a component's setup: `hide` runs once each time its view is put away or unmounted. */
export function onLeave(hide: () => void): void {
  onVisit(() => undefined, hide)
}
