import { onMounted, onUnmounted, ref, watch } from 'vue'
import { useExecutionBus } from '@/services/executionBus'
import { fetchHistory } from './homeServices'
import type { HistoryRow } from './homeData'

/** A card's own copy of the run history, reloaded whenever a run ends. */
export function useHistoryCard(failureLine: string) {
  const rows = ref<HistoryRow[]>([])
  const isLoading = ref(true)
  const bus = useExecutionBus()
  let alive = true

  async function load(): Promise<void> {
    const fetched = await fetchHistory(failureLine)
    if (!alive) return
    rows.value = fetched
    isLoading.value = false
  }

  watch(bus.executionEventBus, () => void load())
  onMounted(() => {
    void bus.initEventListener()
    void load()
  })
  onUnmounted(() => {
    alive = false
    bus.cleanup()
  })
  return { rows, isLoading }
}
