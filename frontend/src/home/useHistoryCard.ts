import { ref, watch } from 'vue'
import { useExecutionBus } from '@/services/executionBus'
import { onVisit } from '@/services/visits'
import { fetchHistory } from './homeServices'
import type { HistoryRow } from './homeData'

/** A card's own copy of the run history, reloaded on each showing and whenever a run ends. */
export function useHistoryCard(failureLine: string) {
  const rows = ref<HistoryRow[]>([])
  const isLoading = ref(true)
  const bus = useExecutionBus()
  let alive = false

  async function load(): Promise<void> {
    const fetched = await fetchHistory(failureLine)
    if (!alive) return
    rows.value = fetched
    isLoading.value = false
  }

  watch(bus.executionEventBus, () => {
    if (alive) void load()
  })
  onVisit(
    () => {
      alive = true
      void bus.initEventListener()
      void load()
    },
    () => {
      alive = false
      bus.cleanup()
    },
  )
  return { rows, isLoading }
}
