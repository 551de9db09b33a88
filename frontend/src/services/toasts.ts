// The page's one toast list and its error reporter. Every caller shares the
// same list; the main window's root component draws it.
import { reactive } from 'vue'
import * as supportApi from '@/services/api/support'
import { errorText, findUserError, normalizeError, toUserError } from './errors'

export type ToastType = 'info' | 'success' | 'error'

export interface Toast {
  id: string
  message: string
  hint?: string
  type: ToastType
  duration: number
}

export const SHORT_DURATION_MS = 3000
export const ERROR_DURATION_MS = 5000
export const ERROR_WITH_HINT_DURATION_MS = 8000
/** A repeat of the same error within this window is logged, not shown again. */
export const DEDUP_WINDOW_MS = 3000

export const notifications = reactive<Toast[]>([])
const recentErrors = new Map<string, number>()

const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz'

function makeId(): string {
  let suffix = ''
  for (let i = 0; i < 7; i++) suffix += BASE36[Math.floor(Math.random() * 36)]
  return `notification-${Date.now()}-${suffix}`
}

function defaultDuration(type: ToastType, hint: string | undefined): number {
  if (type !== 'error') return SHORT_DURATION_MS
  return hint ? ERROR_WITH_HINT_DURATION_MS : ERROR_DURATION_MS
}

export function pushToast(message: string, type: ToastType, duration?: number, hint?: string): string {
  const id = makeId()
  const toast: Toast = { id, message, type, duration: duration ?? defaultDuration(type, hint) }
  if (hint) toast.hint = hint
  notifications.push(toast)
  return id
}

/**
 * Shows a toast. An error toast whose text has a friendlier catalogue
 * version shows that (with its hint) and logs the original.
 */
export function showNotification(message: string, type: ToastType = 'info', duration?: number): string {
  if (type === 'error') {
    const friendly = findUserError(message)
    if (friendly) {
      console.warn('[Velto] Technical error:', message)
      return pushToast(friendly.message, 'error', duration, friendly.hint)
    }
  }
  return pushToast(message, type, duration)
}

export function removeNotification(id: string): void {
  const index = notifications.findIndex((toast) => toast.id === id)
  if (index !== -1) notifications.splice(index, 1)
}

/**
 * Logs a failure (console and the back end's log) and shows it as an error
 * toast in words the user understands. Stopped runs are logged only, and the
 * same error shown again within a few seconds is not repeated.
 */
export function reportError(error: unknown, context?: string, macroName?: string): void {
  if (context) console.error(`[Velto] ${context}:`, error)
  else console.error('[Velto]', error)

  const normalized = normalizeError(error)
  try {
    supportApi
      .logFrontendError(context ?? null, normalized.message !== '' ? normalized.message : errorText(error))
      .catch(() => {})
  } catch {
    // Logging must never stand in the way of showing the error.
  }

  if (normalized.category === 'cancelled') return

  const user = toUserError(error)
  const shown = macroName ? `${macroName} : ${user.message}` : user.message
  const key = `${normalized.category}:${shown}`
  const now = Date.now()
  const last = recentErrors.get(key)
  if (last !== undefined && now - last < DEDUP_WINDOW_MS) return
  recentErrors.set(key, now)
  pushToast(shown, 'error', undefined, user.hint)
}

export function useToasts() {
  return { notifications, showNotification, removeNotification, reportError }
}

/** Empties the list and the repeat table (tests start from a fresh page). */
export function resetToasts(): void {
  notifications.splice(0)
  recentErrors.clear()
}
