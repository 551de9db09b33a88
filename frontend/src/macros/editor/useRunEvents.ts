// Follows the runs of the mounted editor: the back end's run events drive the
// tracker, which starts from the runs already under way.
import { onBeforeUnmount, onMounted } from 'vue'
import { listen, type ShellEventName, type ShellEvents, type UnlistenFn } from '@/shell'
import { listActiveExecutions } from '@/services/api/execution'
import type { createRunTracker } from './runState'

export function useRunEvents(tracker: ReturnType<typeof createRunTracker>): void {
  const unlisteners: UnlistenFn[] = []
  let alive = true

  function subscribe<K extends ShellEventName>(event: K, handler: (payload: ShellEvents[K]) => void): void {
    listen(event, (message) => handler(message.payload))
      .then((stop) => {
        if (alive) unlisteners.push(stop)
        else stop()
      })
      .catch((error) => console.error(`Failed to listen to ${event}:`, error))
  }

  onMounted(() => {
    subscribe('action-execution-start', (payload) => tracker.actionStarted(payload?.actionId))
    subscribe('action-execution-end', (payload) => void tracker.actionEnded(payload?.actionId))
    subscribe('macro-execution-node-failed', (payload) => tracker.nodeFailed(payload?.nodeId))
    subscribe('macro-execution-started', (payload) => tracker.macroStarted(payload ?? {}))
    for (const end of ['macro-execution-completed', 'macro-execution-failed', 'macro-execution-stopped'] as const) {
      subscribe(end, (payload) => tracker.macroEnded(payload ?? {}))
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
