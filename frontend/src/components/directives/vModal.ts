// Accessibility of modal dialogs: dialog semantics, a name taken from the
// dialog's heading, a Tab focus trap, first focus inside the dialog, and the
// focus handed back to where it was when the dialog goes away.
import type { Directive } from 'vue'

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([type="hidden"]):not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])'
const FIRST_FIELD = 'input:not([type="hidden"]):not([disabled]), select:not([disabled]), textarea:not([disabled])'

let titleCounter = 0

interface ModalState {
  onKeydown: (event: KeyboardEvent) => void
  previousFocus: Element | null
  frame: number | undefined
}

const states = new WeakMap<HTMLElement, ModalState>()
// Open dialogs, newest last: Tab belongs to the one on top. The handler sits
// on the document so that a focus that slipped out (to the page body, say) is
// brought back in as well.
const openDialogs: HTMLElement[] = []

function isShown(element: HTMLElement): boolean {
  // jsdom and hidden elements both report no client rects.
  return element.getClientRects().length > 0 || document.activeElement === element
}

/** The elements Tab may reach inside the dialog, in document order. */
export function focusableElements(dialog: HTMLElement): HTMLElement[] {
  return Array.from(dialog.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => !element.hasAttribute('disabled') && isShown(element),
  )
}

export function trapTab(dialog: HTMLElement, event: KeyboardEvent): void {
  if (event.key !== 'Tab') return
  const focusable = focusableElements(dialog)
  if (focusable.length === 0) {
    event.preventDefault()
    return
  }
  const first = focusable[0]
  const last = focusable[focusable.length - 1]
  const active = document.activeElement as HTMLElement | null
  const inside = active !== null && focusable.includes(active)
  if (!inside) {
    event.preventDefault()
    ;(event.shiftKey ? last : first).focus({ preventScroll: true })
  } else if (!event.shiftKey && active === last) {
    event.preventDefault()
    first.focus({ preventScroll: true })
  } else if (event.shiftKey && active === first) {
    event.preventDefault()
    last.focus({ preventScroll: true })
  }
}

function initialFocus(dialog: HTMLElement): HTMLElement {
  const auto = dialog.querySelector<HTMLElement>('[data-autofocus], [autofocus]')
  if (auto) return auto
  const field = dialog.querySelector<HTMLElement>(FIRST_FIELD)
  if (field) return field
  return focusableElements(dialog)[0] ?? dialog
}

function labelFromHeading(dialog: HTMLElement): void {
  if (dialog.hasAttribute('aria-label') || dialog.hasAttribute('aria-labelledby')) return
  const heading = dialog.querySelector<HTMLElement>('h1, h2, h3')
  if (!heading) return
  if (!heading.id) {
    titleCounter += 1
    heading.id = `modal-title-${titleCounter}`
  }
  dialog.setAttribute('aria-labelledby', heading.id)
}

export const vModal: Directive<HTMLElement> = {
  mounted(dialog) {
    if (!dialog.hasAttribute('role')) dialog.setAttribute('role', 'dialog')
    dialog.setAttribute('aria-modal', 'true')
    if (!dialog.hasAttribute('tabindex')) dialog.setAttribute('tabindex', '-1')
    labelFromHeading(dialog)

    const state: ModalState = {
      onKeydown: (event) => {
        if (openDialogs[openDialogs.length - 1] === dialog) trapTab(dialog, event)
      },
      previousFocus: document.activeElement,
      frame: undefined,
    }
    openDialogs.push(dialog)
    document.addEventListener('keydown', state.onKeydown)
    state.frame = requestAnimationFrame(() => {
      state.frame = undefined
      initialFocus(dialog).focus({ preventScroll: true })
    })
    states.set(dialog, state)
  },
  unmounted(dialog) {
    const state = states.get(dialog)
    if (!state) return
    states.delete(dialog)
    document.removeEventListener('keydown', state.onKeydown)
    const index = openDialogs.indexOf(dialog)
    if (index >= 0) openDialogs.splice(index, 1)
    if (state.frame !== undefined) cancelAnimationFrame(state.frame)
    const previous = state.previousFocus as HTMLElement | null
    if (previous && previous.isConnected && typeof previous.focus === 'function') {
      previous.focus({ preventScroll: true })
    }
  },
}

export default vModal
