// Tells views that a macro run has ended so they reload their lists, instead
// of each view polling the back end.
import { ref } from 'vue'
import { listen, type UnlistenFn } from '@/shell'

const executionEventBus = ref(0)
let subscription: UnlistenFn | undefined
let pending: Promise<void> | undefined
// Bumped by cleanup(), so a subscription that lands after it is dropped.
let generation = 0

function notifyMacroExecuted(): void {
  executionEventBus.value = Date.now()
}

function initEventListener(): Promise<void> {
  if (subscription) return Promise.resolve()
  if (pending) return pending
  const mine = generation
  pending = listen('macro-executed', () => {
    executionEventBus.value = Date.now()
  })
    .then((unlisten) => {
      if (mine !== generation) unlisten()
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

function cleanup(): void {
  generation++
  subscription?.()
  subscription = undefined
}

export function useExecutionBus() {
  return { executionEventBus, notifyMacroExecuted, initEventListener, cleanup }
}
