// Tells views that a macro run has ended so they reload their lists, instead
// of each view polling the back end. A run by id that succeeds says
// "macro-executed"; a tracked run (a hot key, the editor, the overlay) ends
// with one of the end events instead, and failed runs say nothing else.
import { ref } from 'vue'
import { listen, type UnlistenFn } from '@/shell'

const executionEventBus = ref(0)
let subscription: UnlistenFn | undefined
let pending: Promise<void> | undefined
// The handles that asked for the "macro-executed" subscription and have not let
// it go: the library, the recent lists and the history views come and go on
// their own, and the subscription must outlive every one of them but the last.
const users = new Set<object>()

function notifyMacroExecuted(): void {
  executionEventBus.value = Date.now()
}

const RUN_END_EVENTS = [
  'macro-executed',
  'macro-execution-completed',
  'macro-execution-failed',
  'macro-execution-stopped',
] as const

function subscribe(): Promise<void> {
  if (subscription) return Promise.resolve()
  if (pending) return pending
  pending = Promise.all(RUN_END_EVENTS.map((name) => listen(name, notifyMacroExecuted)))
    .then((unlisteners) => {
      const unlisten = () => unlisteners.forEach((stop) => stop())
      // Every user left while the subscription was being made.
      if (users.size === 0) unlisten()
      else subscription = unlisten
    })
    .catch((err) => {
      console.error('Failed to listen to macro-executed event:', err)
    })
    .finally(() => {
      pending = undefined
    })
  return pending
}

function unsubscribe(): void {
  subscription?.()
  subscription = undefined
}

/**
 * Each call is one user of the bus: its `initEventListener` joins the shared
 * subscription (once, however often it is called) and its `cleanup` leaves it;
 * the subscription ends when the last user has left.
 */
export function useExecutionBus() {
  const handle = {}
  function initEventListener(): Promise<void> {
    users.add(handle)
    return subscribe()
  }
  function cleanup(): void {
    if (!users.delete(handle)) return
    if (users.size === 0) unsubscribe()
  }
  return { executionEventBus, notifyMacroExecuted, initEventListener, cleanup }
}

/** Drops every user and the subscription (tests start from a fresh page). */
export function resetExecutionBus(): void {
  users.clear()
  unsubscribe()
}
