// The executions panel beside the editor: the active macro's past runs, and
// the chosen run's marks laid over the list or the graph.
import { computed, ref, type ComputedRef } from 'vue'
import type { PageGraph } from '@/graph/model'
import type { EditorTab } from '@/macros/types'
import { useMacroExecutions } from '../library/useMacroExecutions'
import { countedActionIds } from '../library/executionMarks'

export interface ExecutionsPanelOptions {
  activeTab: ComputedRef<EditorTab | null | undefined>
  /** The graph on screen, if the active tab shows one. */
  shownGraph: () => PageGraph | null | undefined
}

export function useExecutionsPanel(options: ExecutionsPanelOptions) {
  const { activeTab } = options
  const open = ref(false)
  const runs = useMacroExecutions()

  function close(): void {
    open.value = false
    runs.clearSelection()
  }

  async function openExecutions(selectLatest = false): Promise<void> {
    const macroId = activeTab.value?.macroId
    if (!macroId) return
    open.value = true
    await runs.loadExecutions(macroId)
    if (!selectLatest) return
    const latest = [...runs.executions.value].sort((a, b) => b.timestamp - a.timestamp)[0]
    if (latest) await runs.selectExecution(latest.id)
  }

  function toggle(): void {
    if (open.value) close()
    else void openExecutions()
  }

  const marks = computed(() => {
    const list = activeTab.value?.content.actions ?? []
    const found = runs.marksFor(new Set(list.map((action) => action.id)), countedActionIds(list))
    return {
      statuses: Object.fromEntries(found.statuses),
      errors: Object.fromEntries(found.errors),
      showResultPanel: found.showResultPanel,
    }
  })
  const showMarks = computed(() => open.value && runs.selectedExecutionId.value !== null)

  // The same run laid over the graph: node and action ids both count, since a
  // run of the list form of a linear graph names actions by their node ids.
  const graphMarks = computed(() => {
    const shown = options.shownGraph()
    if (!open.value || !shown) return null
    const list = activeTab.value?.content.actions ?? []
    const ids = new Set([...shown.nodes.map((node) => node.id), ...list.map((action) => action.id)])
    const found = runs.marksFor(ids, countedActionIds(list))
    return {
      statuses: Object.fromEntries(found.statuses) as Record<string, 'passed' | 'failed'>,
      errors: Object.fromEntries(found.errors),
      edges: found.edges,
      showResultPanel: found.showResultPanel,
    }
  })

  return { open, runs, close, openExecutions, toggle, marks, showMarks, graphMarks }
}
