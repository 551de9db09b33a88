// Page-wide behaviours installed once at start-up and kept for the page's life.
import { reportError } from '@/services/toasts'

const RESIZE_OBSERVER_NOISE = 'ResizeObserver loop'

/** The browser's own context menu stays off except where a view opts in. */
export function installContextMenuSuppression(doc: Document = document): void {
  doc.addEventListener(
    'contextmenu',
    (event) => {
      const target = event.target
      // Only the element itself counts, not its ancestors.
      if (target instanceof Element && target.hasAttribute('data-context-menu-enabled')) return
      event.preventDefault()
    },
    true,
  )
}

/** Uncaught errors and rejections of the main window become error toasts. */
export function installGlobalErrorFilter(win: Window = window): void {
  win.addEventListener('unhandledrejection', (event) => {
    const reason = event.reason
    const text = reason instanceof Error ? reason.message : reason
    if (typeof text === 'string' && text.includes(RESIZE_OBSERVER_NOISE)) return
    reportError(reason, 'Unhandled promise rejection')
  })
  win.addEventListener('error', (event) => {
    if (typeof event.message === 'string' && event.message.includes(RESIZE_OBSERVER_NOISE)) return
    reportError(event.error ?? (event.message || 'Unknown error'), 'Uncaught error')
  })
}

/** How far a range input is filled, as a percentage text. */
export function rangeProgress(min: string | null, max: string | null, value: string): string {
  const low = min === null || min === '' ? 0 : Number(min)
  const high = max === null || max === '' ? 100 : Number(max)
  const current = Number(value)
  let progress = 0
  if (high > low && value !== '' && Number.isFinite(current)) {
    progress = Math.min(100, Math.max(0, ((current - low) / (high - low)) * 100))
  }
  return `${progress}%`
}

function isRangeInput(node: unknown): node is HTMLInputElement {
  return node instanceof HTMLInputElement && node.type === 'range'
}

export function updateRangeFill(input: HTMLInputElement): void {
  input.style.setProperty(
    '--range-progress',
    rangeProgress(input.getAttribute('min'), input.getAttribute('max'), input.value),
  )
}

/** Keeps --range-progress of every range input in step with its value. */
export function installRangeFill(root: HTMLElement = document.documentElement): MutationObserver {
  const doc = root.ownerDocument
  const onValue = (event: Event) => {
    if (isRangeInput(event.target)) updateRangeFill(event.target)
  }
  doc.addEventListener('input', onValue)
  doc.addEventListener('change', onValue)

  const observer = new MutationObserver((records) => {
    for (const record of records) {
      record.addedNodes.forEach((node) => {
        if (isRangeInput(node)) updateRangeFill(node)
        if (node instanceof Element)
          node.querySelectorAll<HTMLInputElement>('input[type="range"]').forEach(updateRangeFill)
      })
    }
  })
  observer.observe(root, { childList: true, subtree: true })
  root.querySelectorAll<HTMLInputElement>('input[type="range"]').forEach(updateRangeFill)
  return observer
}
