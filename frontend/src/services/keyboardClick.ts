// Makes a clickable row or custom control reachable and usable from the
// keyboard: focusable, announced with a role, Enter and Space click it.
// v-keyboard-click="label" · v-keyboard-click:switch="label"
import type { Directive } from 'vue'

type Host = HTMLElement & { __veltoKeyboardClick?: (event: KeyboardEvent) => void }

function applyLabel(el: HTMLElement, value: unknown): void {
  if (typeof value === 'string' && value !== '') el.setAttribute('aria-label', value)
}

export const vKeyboardClick: Directive<HTMLElement, string | undefined> = {
  mounted(el, binding) {
    const host = el as Host
    if (!el.hasAttribute('tabindex')) el.setAttribute('tabindex', '0')
    if (!el.hasAttribute('role') && el.tagName !== 'TR') el.setAttribute('role', binding.arg || 'button')
    applyLabel(el, binding.value)
    const onKeydown = (event: KeyboardEvent) => {
      // Keys pressed on a control inside the element belong to that control.
      if (event.target !== el) return
      if (event.key !== 'Enter' && event.key !== ' ' && event.key !== 'Spacebar') return
      event.preventDefault()
      el.click()
    }
    host.__veltoKeyboardClick = onKeydown
    el.addEventListener('keydown', onKeydown)
  },
  updated(el, binding) {
    if (binding.value !== binding.oldValue) applyLabel(el, binding.value)
  },
  unmounted(el) {
    const host = el as Host
    if (host.__veltoKeyboardClick) el.removeEventListener('keydown', host.__veltoKeyboardClick)
    delete host.__veltoKeyboardClick
  },
}

export default vKeyboardClick
