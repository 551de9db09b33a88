// A list that events ask to read again (a run ended, a macro was stored) while a load of it
// may already be running. That load may have read before what the event tells of, so
// skipping the event could leave the list without it; the reload is done once the load
// ends instead, once for however many events came meanwhile.
import { toValue, watch, type MaybeRefOrGetter } from 'vue'

/**
 * Call from a component's setup. Returns the request: `load` runs at once when `isLoading`
 * is false, else once it becomes false.
 */
export function reloadWhenIdle(isLoading: MaybeRefOrGetter<boolean>, load: () => void): () => void {
  let waiting = false
  watch(
    () => toValue(isLoading),
    (busy) => {
      if (busy || !waiting) return
      waiting = false
      load()
    },
  )
  return () => {
    if (toValue(isLoading)) waiting = true
    else load()
  }
}
