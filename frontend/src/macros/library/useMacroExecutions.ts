// The executions panel's data for the macro open in the editor: its stored
// runs with their lengths, the run the user picked and that run's steps.
// Nothing here fails in view of the user: a read that fails leaves what was
// there and writes a console line.
import { computed, ref, shallowRef } from 'vue'
import * as historyApi from '@/services/api/history'
import type { ExecutionHistory, ExecutionStep } from '@/services/api/history'
import { useExecutionHistory } from '@/history/useExecutionHistory'
import { runMarks, type RunMarks } from './executionMarks'

export function useMacroExecutions() {
  const history = useExecutionHistory()
  const executions = shallowRef<ExecutionHistory[]>([])
  const durations = shallowRef<Record<string, number>>({})
  const isLoading = ref(false)
  const selectedExecutionId = ref<number | null>(null)
  const selectedExecutionSteps = shallowRef<ExecutionStep[]>([])
  const isLoadingSteps = ref(false)
  // Only the answer to the latest question counts: the user may switch
  // macros or runs faster than the history answers.
  let loadFor = 0
  let stepsFor = 0

  const selectedExecution = computed(() => executions.value.find((run) => run.id === selectedExecutionId.value) ?? null)

  function clearSelection(): void {
    stepsFor++
    selectedExecutionId.value = null
    selectedExecutionSteps.value = []
    isLoadingSteps.value = false
  }

  async function loadExecutions(macroId: string | null | undefined): Promise<void> {
    const mine = ++loadFor
    if (!macroId) {
      executions.value = []
      durations.value = {}
      isLoading.value = false
      clearSelection()
      return
    }
    isLoading.value = true
    try {
      const runs = await history.loadMacroExecutionHistoryById(macroId)
      if (mine !== loadFor) return
      executions.value = runs
      if (runs.length === 0) {
        durations.value = {}
        return
      }
      const answer = await historyApi.getExecutionDurations(runs.map((run) => run.id))
      if (mine === loadFor && answer && typeof answer === 'object') durations.value = answer
    } catch (failure) {
      console.error('Error loading macro executions:', failure)
    } finally {
      if (mine === loadFor) isLoading.value = false
    }
  }

  async function selectExecution(executionId: number): Promise<void> {
    if (selectedExecutionId.value === executionId) {
      clearSelection()
      return
    }
    const mine = ++stepsFor
    selectedExecutionId.value = executionId
    selectedExecutionSteps.value = []
    isLoadingSteps.value = true
    try {
      const steps = await historyApi.getExecutionSteps(executionId)
      if (mine === stepsFor) selectedExecutionSteps.value = Array.isArray(steps) ? steps : []
    } catch (failure) {
      console.error('Error loading execution steps:', failure)
    } finally {
      if (mine === stepsFor) isLoadingSteps.value = false
    }
  }

  /** The marks of the selected run over the editor's current actions or nodes. */
  function marksFor(currentIds: ReadonlySet<string>, currentOrder: readonly string[]): RunMarks {
    return runMarks(selectedExecution.value, selectedExecutionSteps.value, currentIds, currentOrder)
  }

  return {
    executions,
    durations,
    isLoading,
    selectedExecutionId,
    selectedExecution,
    selectedExecutionSteps,
    isLoadingSteps,
    loadExecutions,
    selectExecution,
    clearSelection,
    marksFor,
  }
}

export type MacroExecutions = ReturnType<typeof useMacroExecutions>
