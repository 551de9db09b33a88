// Follows the runs of the mounted editor: the back end's run events drive the
// tracker, which starts from the runs already under way.
import { onBeforeUnmount, onMounted } from 'vue'
import { listen, type UnlistenFn } from '@/shell'
import { listActiveExecutions } from '@/services/api/execution'
import type { createRunTracker, RunEvent } from './runState'

export function useRunEvents(tracker: ReturnType<typeof createRunTracker>): void {
  const unlisteners: UnlistenFn[] = []
  let alive = true

  function subscribe<T>(event: string, handler: (payload: T) => void): void {
    listen<T>(event, (message) => handler(message.payload))
      .then((stop) => {
        if (alive) unlisteners.push(stop)
        else stop()
      })
      .catch((error) => console.error(`Failed to listen to ${event}:`, error))
  }

  onMounted(() => {
    subscribe<{ actionId?: string }>('action-execution-start', (payload) => tracker.actionStarted(payload?.actionId))
    subscribe<{ actionId?: string }>('action-execution-end', (payload) => void tracker.actionEnded(payload?.actionId))
    subscribe<{ nodeId?: string }>('macro-execution-node-failed', (payload) => tracker.nodeFailed(payload?.nodeId))
    subscribe<RunEvent>('macro-execution-started', (payload) => tracker.macroStarted(payload ?? {}))
    for (const end of ['macro-execution-completed', 'macro-execution-failed', 'macro-execution-stopped']) {
      subscribe<RunEvent>(end, (payload) => tracker.macroEnded(payload ?? {}))
    }
    listActiveExecutions()
      .then((active) => alive && tracker.seed(active))
      .catch(() => {})
  })

  onBeforeUnmount(() => {
    alive = false
    for (const stop of unlisteners.splice(0)) stop()
  })
}
